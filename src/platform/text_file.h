// Text files as the program reads and writes them: lines ended by CR LF, CR
// or LF; in the program's own files a Ctrl-Z ends the text and at most 255
// characters are kept per line where the file's format says so, while news
// is read whole; writing with the line ends each file needs; atomic rewrites
// under a lock; files created fresh where a link may stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class LineEnd { CrLf, Lf };

/// How a file's text is read.
enum class TextForm : uint8_t {
  OwnFile,        ///< join, kill, static, forum set: Ctrl-Z ends the text, lines cut at 255
  OwnWholeLines,  ///< reply, signature, forward: Ctrl-Z ends the text, lines kept whole
  Article,        ///< news: no byte ends the text early (a Ctrl-Z is text), lines kept whole
};

/// A text file open for reading. Closed by closeText or its destructor.
struct TextReader {
  int fd = -1;
  std::string dosPath;  ///< the path as the user knows it, for error reports
  char buffer[8192];
  std::size_t position = 0;
  std::size_t length = 0;
  bool endOfData = false;             ///< no more bytes in the file
  bool ctrlZ = false;                 ///< a Ctrl-Z ended the text
  bool pendingCr = false;             ///< last line ended in CR: a following LF is skipped
  TextForm form = TextForm::OwnFile;  ///< how the text is read
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();
};

/// Opens a regular file for reading in the given form. False (errno set) when
/// it cannot be opened: missing, unreadable, or not a regular file (never
/// blocks on a FIFO).
bool openText(TextReader& reader, const std::string& dosPath, TextForm form = TextForm::OwnFile);
/// True when the file can be opened for reading now (openText would open it).
bool fileOpens(const std::string& dosPath);
/// Starts an open file again from its first line, opening it again by its
/// path so that a file replaced since is read as it is now (the old
/// descriptor is kept when the path cannot be opened any more).
void rewindText(TextReader& reader);
/// True when no line is left (end of file, or a Ctrl-Z that ends the form's text).
bool atEndOfText(TextReader& reader);
/// Characters of a line that readTextLine keeps in the OwnFile form.
inline constexpr std::size_t MaxTextLine = 255;
/// The next line without its line end, cut to MaxTextLine characters in the
/// OwnFile form and whole in the others, or cut to `kept` characters when
/// given (the rest of the line is passed over); the empty text at the end of
/// the file. A read error takes the input/output error report.
std::string readTextLine(TextReader& reader, std::size_t kept = SIZE_MAX);
/// Every line left in an open file, as readTextLine gives them.
std::vector<std::string> readAllTextLines(TextReader& reader);
/// The next piece of a line, up to maxBytes: true when the piece ends its
/// line (the line end is taken), false when more of the line follows. Copies
/// lines of any length with bounded memory.
bool readTextPiece(TextReader& reader, std::string& piece, std::size_t maxBytes);
/// Closes the file; safe to repeat.
void closeText(TextReader& reader);

/// A text file open for writing. Closed by closeTextWriter or its destructor.
struct TextWriter {
  int fd = -1;
  std::string dosPath;
  LineEnd lineEnd = LineEnd::CrLf;
  std::string pending;   ///< bytes not yet written
  std::string tempPath;  ///< host path of a file not yet published (openPendingFile), else empty
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();
};

enum class CreateMode {
  Truncate,   ///< create or empty
  Append,     ///< open for appending; false when the file does not exist
  Exclusive,  ///< create; false (errno EEXIST) when the file exists
  Fresh,      ///< whatever is at the name (a link too) removed, the file created new
};
/// Opens a file for writing. False (errno set) when it cannot be: ELOOP for
/// a symbolic link at the name, which is never followed. A Fresh file gets
/// the permission bits (and, as root, the owner) of the file modeOfDosPath
/// names when that exists, else those of every new file.
bool openTextWriter(TextWriter& writer, const std::string& dosPath, LineEnd lineEnd,
                    CreateMode mode = CreateMode::Truncate, const std::string& modeOfDosPath = "");
/// openTextWriter (not Fresh) for a file inside dosFolder, reached from that
/// folder through no symbolic link at all: a link at the name or at any
/// folder between fails (ELOOP or ENOTDIR), and so does a path that is not
/// inside dosFolder (EXDEV). Links swapped in meanwhile are not followed
/// either: each folder is opened from the one before it.
bool openTextWriterBeneath(TextWriter& writer, const std::string& dosFolder,
                           const std::string& dosPath, LineEnd lineEnd, CreateMode mode);
/// Makes the file at dosPath hold exactly text, as a Fresh file (removed and
/// created new, never written through a link) with the permission bits (and,
/// as root, the owner) of the file modelDosPath names. A file there that is
/// already all of that (a regular file with no other name, those bits and
/// owner, and those very bytes) is left as it is: a backup made at every
/// start costs a file creation only when what it copies has changed. False,
/// errno set, when the file cannot be created.
bool writeBackupCopy(const std::string& dosPath, const std::string& text,
                     const std::string& modelDosPath);
/// Text without a line end.
void writeText(TextWriter& writer, const std::string& text);
/// Text followed by the writer's line end.
void writeTextLine(TextWriter& writer, const std::string& text);
/// Flushes (fsync when asked) and closes; a failure takes the error report.
void closeTextWriter(TextWriter& writer, bool syncToDisk = false);

/// An exclusive fcntl lock on the file dosPath + ".lck" beside a file,
/// held until unlockFile or destruction. The lock file is never deleted.
struct FileLock {
  int fd = -1;
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
};
/// What asking for a lock came to.
enum class LockOutcome : uint8_t {
  Held,     ///< the lock is this process's until unlockFile
  Busy,     ///< another process holds it (tryLockFile only)
  Refused,  ///< the lock file is a symbolic link or no plain file: nothing was opened through it
};
/// The lock file of a file: its DOS-form path with ".lck" added.
std::string lockFilePath(const std::string& dosPathOfFile);
/// Waits for the lock. The lock file is created when missing and never
/// opened through a symbolic link, since it may stand where a caller can put
/// one: Refused then, and for anything else that is not a plain file. Any
/// other error creating or locking it takes the report.
LockOutcome lockFile(FileLock& lock, const std::string& dosPathOfFile);
/// Takes the lock if no one holds it (Busy when another process does), the
/// lock file opened as lockFile opens it.
LockOutcome tryLockFile(FileLock& lock, const std::string& dosPathOfFile);
/// Releases the lock (closing the lock file); safe to repeat.
void unlockFile(FileLock& lock);

/// Replaces a file's contents as one step: a uniquely named temporary file in
/// the same directory, fsync, the old file's permission bits (and owner when
/// root), rename over the file (a symbolic link's target), directory sync.
/// A failure removes the temporary file and takes the error report, leaving
/// the old file whole.
void atomicRewrite(const std::string& dosPath, const std::vector<std::string>& lines,
                   LineEnd lineEnd);

/// Creates a new file that must not exist yet, whole or not at all: written to
/// a temporary name beside it, synced, then linked into place without
/// overwriting. False (errno EEXIST) when the name is taken; other failures
/// take the error report (the temporary file is removed).
bool publishNewFile(const std::string& dosPath, const std::vector<std::string>& lines,
                    LineEnd lineEnd);

/// Starts a file that must appear whole under a name not taken yet, as
/// publishNewFile does, for text written line by line: the text goes to a
/// temporary file beside dosPath, which the fatal path removes, until
/// publishPendingFile. A failure to create it takes the error report.
void openPendingFile(TextWriter& writer, const std::string& dosPath, LineEnd lineEnd);
/// Syncs the pending file and links it into place under dosPath (the name it
/// was opened for or another in the same directory) without overwriting:
/// false (errno EEXIST) when the name is taken, the text kept for another
/// try. Other failures take the error report and remove the temporary file.
bool publishPendingFile(TextWriter& writer, const std::string& dosPath);
/// Closes a pending file and removes it; safe to repeat.
void discardPendingFile(TextWriter& writer);

/// True when name is one given to a temporary file (of atomicRewrite,
/// publishNewFile or openPendingFile) beside a file whose name isTarget
/// accepts: "." + that name + "." + six letters or digits.
bool isTemporaryName(std::string_view name, const std::function<bool(std::string_view)>& isTarget);
/// Removes the temporary files in a folder (isTemporaryName) that are plain
/// files (never a link or anything else) unchanged for at least ageSeconds:
/// what a run killed while writing left. Files it cannot look at or remove
/// are let be; the count removed.
int removeOldTemporaries(const std::string& dosFolder,
                         const std::function<bool(std::string_view)>& isTarget, int ageSeconds);

/// Reads a whole file of raw bytes (the password file, article heads): up to
/// maxBytes, and the file's whole size into fileSize when asked. False (errno
/// set) when it cannot be opened as a regular file or cannot be read.
bool readFileBytes(const std::string& dosPath, std::string& bytes, std::size_t maxBytes,
                   int64_t* fileSize = nullptr);

/// readFileBytes for a file named as a directory listing gives it, relative
/// to that open directory (no path is looked up again), into the caller's
/// buffer of capacity bytes, the count read in length: the scan reads every
/// new article's head this way with no text built for it.
bool readFileBytesAt(int dirFd, const char* name, char* out, std::size_t capacity,
                     std::size_t& length, int64_t* fileSize = nullptr);

/// Deletes a file; a missing file is not an error.
void removeFile(const std::string& dosPath);
/// Creates a folder (its parent must exist); one that is there already is
/// not an error. Any other failure takes the error report.
void makeFolder(const std::string& dosPath);
