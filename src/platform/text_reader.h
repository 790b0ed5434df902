// Reading text files as the program reads them: lines ended by CR LF, CR or
// LF; in the program's own files a Ctrl-Z ends the text and at most 255
// characters are kept per line where the file's format says so, while news
// is read whole. Also whole files of raw bytes.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// What the other text file parts take from the reader; for them only.
namespace text_file_detail {

/// Opens path (relative to the directory dirFd, or AT_FDCWD) without
/// blocking on a FIFO or a device; only a regular file is kept, and its
/// status is left in info. -1 with errno set otherwise.
int openRegularAt(int dirFd, const char* path, int flags, struct stat& info);
/// Opens a regular file by its DOS-form path without blocking on a FIFO or a
/// device, its status left in info; mayCreate when flags may create it.
/// -1 with errno set when it cannot be opened or is not a regular file.
int openDosRegular(const std::string& dosPath, int flags, struct stat& info, bool mayCreate);

}  // namespace text_file_detail
