// Text files as the program reads and writes them: lines ended by CR LF, CR
// or LF, Ctrl-Z ending the text, at most 255 characters kept per line;
// writing with the line ends each file needs; atomic rewrites under a lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LineEnd { CrLf, Lf };

/// A text file open for reading. Closed by closeText or its destructor.
struct TextReader {
  int fd = -1;
  std::string dosPath;  ///< the path as the user knows it, for error reports
  char buffer[8192];
  std::size_t position = 0;
  std::size_t length = 0;
  bool endOfData = false;  ///< no more bytes in the file
  bool ctrlZ = false;      ///< a Ctrl-Z ended the text
  bool pendingCr = false;  ///< last line ended in CR: a following LF is skipped
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();
};

/// Opens a regular file for reading. False (errno set) when it cannot be
/// opened: missing, unreadable, or not a regular file (never blocks on a FIFO).
bool openText(TextReader& reader, const std::string& dosPath);
/// Starts an open file again from its first line, opening it again by its
/// path so that a file replaced since is read as it is now (the old
/// descriptor is kept when the path cannot be opened any more).
void rewindText(TextReader& reader);
/// True when no line is left (end of file, or a Ctrl-Z met).
bool atEndOfText(TextReader& reader);
/// Characters of a line that readTextLine keeps.
inline constexpr std::size_t MaxTextLine = 255;
/// The next line without its line end, cut to `keep` characters (the rest of
/// the line is passed over); the empty text at the end of the file. A read
/// error takes the input/output error report.
std::string readTextLine(TextReader& reader, std::size_t keep = MaxTextLine);
/// Every line left in an open file, as readTextLine gives them.
std::vector<std::string> readAllTextLines(TextReader& reader);
/// Closes the file; safe to repeat.
void closeText(TextReader& reader);

/// A text file open for writing. Closed by closeTextWriter or its destructor.
struct TextWriter {
  int fd = -1;
  std::string dosPath;
  LineEnd lineEnd = LineEnd::CrLf;
  std::string pending;  ///< bytes not yet written
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();
};

enum class CreateMode {
  Truncate,   ///< create or empty
  Append,     ///< open for appending; false when the file does not exist
  Exclusive,  ///< create; false (errno EEXIST) when the file exists
};
/// Opens a file for writing. False (errno set) when it cannot be.
bool openTextWriter(TextWriter& writer, const std::string& dosPath, LineEnd lineEnd,
                    CreateMode mode = CreateMode::Truncate);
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
/// Waits for the lock; an error creating the lock file takes the report.
void lockFile(FileLock& lock, const std::string& dosPathOfFile);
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

/// Reads a whole file of raw bytes (the password file, article heads): up to
/// maxBytes, and the file's whole size into fileSize when asked. False (errno
/// set) when it cannot be opened as a regular file or cannot be read.
bool readFileBytes(const std::string& dosPath, std::string& bytes, std::size_t maxBytes,
                   int64_t* fileSize = nullptr);

/// Deletes a file; a missing file is not an error.
void removeFile(const std::string& dosPath);
/// Creates a folder (its parent must exist); one that is there already is
/// not an error. Any other failure takes the error report.
void makeFolder(const std::string& dosPath);
