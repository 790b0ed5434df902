// Writing text files with the line ends each file needs (CR LF, or LF alone
// for UUCP execute and data files): opened truncated, appended, exclusive or
// created fresh where a link may stand; backup copies; removing files and
// making folders.
#pragma once

#include <sys/stat.h>

#include <string>

enum class LineEnd { CrLf, Lf };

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
/// Closes a pending file and removes it; safe to repeat.
void discardPendingFile(TextWriter& writer);

/// Deletes a file; a missing file is not an error.
void removeFile(const std::string& dosPath);
/// Creates a folder (its parent must exist); one that is there already is
/// not an error. Any other failure takes the error report.
void makeFolder(const std::string& dosPath);

// What the other text file parts take from the writer; for them only.
namespace text_file_detail {

/// Writes the bytes collected for the writer.
void flushWriter(TextWriter& writer);
/// The permission bits of a new file: 0666 less the umask.
mode_t defaultFileMode();
/// The file a new file takes its permission bits (and, as root, its owner)
/// from, as stat found it at hostPath; with none there, new files' defaults.
struct ModelFile {
  struct stat info;    ///< the model's status, when found
  bool found = false;  ///< a file was there
  mode_t mode() const { return found ? (info.st_mode & 07777) : defaultFileMode(); }
  const struct stat* owner() const { return found ? &info : nullptr; }
};
/// The model file found at hostPath (stat follows a link), or none.
ModelFile modelFileAt(const std::string& hostPath);

}  // namespace text_file_detail
