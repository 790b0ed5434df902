// Text files as the program reads them.
//
// Format: a sequence of lines. On reading, a line ends at CR LF, at CR alone
// or at LF alone (DOS files end lines with CR LF, Linux files with LF). In
// the program's own files a Ctrl-Z byte (26) ends the text wherever it
// stands, and in those whose format has 255-character lines (join, kill,
// static, forum set) the rest of a longer line is skipped. News is read
// whole: a Ctrl-Z in an article is a byte of its text.
#include "platform/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "platform/fatal.h"
#include "platform/paths.h"

using text_file_detail::openDosRegular;
using text_file_detail::openRegularAt;

namespace {

constexpr char CtrlZ = 26;

int openRegular(const std::string& host, int flags, struct stat& info) {
  return openRegularAt(AT_FDCWD, host.c_str(), flags, info);
}

/// Reads up to capacity bytes of an open regular file into out and closes
/// it, the count read in length; false, errno set, when a read fails.
bool readOpenFile(int fd, const struct stat& info, char* out, std::size_t capacity,
                  std::size_t& length, int64_t* fileSize) {
  if (fileSize != nullptr) *fileSize = static_cast<int64_t>(info.st_size);
  // The size at the open bounds the reading: a file shorter than capacity
  // needs no second read to find its end.
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  if (size < capacity) capacity = size;
  length = 0;
  while (length < capacity) {
    const ssize_t n = ::read(fd, out + length, capacity - length);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) {
        checkPendingSignal();
        continue;
      }
      // A file that cannot be read is the caller's to judge, like one that
      // cannot be opened: an article being expired is passed over.
      const int error = errno;
      ::close(fd);
      length = 0;
      errno = error;
      return false;
    }
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return true;
}

void resetReader(TextReader& reader) {
  reader.position = 0;
  reader.length = 0;
  reader.endOfData = false;
  reader.ctrlZ = false;
  reader.pendingCr = false;
}

/// Makes at least one unread byte available; false at the end of the data.
bool fillBuffer(TextReader& reader) {
  if (reader.position < reader.length) return true;
  if (reader.endOfData || reader.fd < 0) return false;
  for (;;) {
    const ssize_t n = ::read(reader.fd, reader.buffer, sizeof reader.buffer);
    if (n > 0) {
      reader.position = 0;
      reader.length = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) break;
    if (errno != EINTR) ioFailure(errno, "reading", reader.dosPath);
    checkPendingSignal();
  }
  reader.endOfData = true;
  return false;
}

/// The next byte without taking it; -1 at the end of the text.
int peekByte(TextReader& reader) {
  if (reader.ctrlZ || !fillBuffer(reader)) return -1;
  const char c = reader.buffer[reader.position];
  if (c == CtrlZ && reader.form != TextForm::Article) {
    reader.ctrlZ = true;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

/// After a line that ended in CR, an LF right after it belongs to that end.
void skipLfAfterCr(TextReader& reader) {
  if (!reader.pendingCr) return;
  reader.pendingCr = false;
  if (peekByte(reader) == '\n') ++reader.position;
}

}  // namespace

namespace text_file_detail {

// Opens path (relative to the directory dirFd, or AT_FDCWD) without
// blocking on a FIFO or a device; only a regular file is kept, and its
// status is left in info. -1 with errno set otherwise.
int openRegularAt(int dirFd, const char* path, int flags, struct stat& info) {
  const int fd = ::openat(dirFd, path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  // Of the flags F_SETFL can change, only O_APPEND (when asked for) and
  // O_NONBLOCK were set by the open: this clears O_NONBLOCK alone. A file
  // that is only read needs no clearing: O_NONBLOCK means nothing for a
  // regular file's reads, and the scan saves a system call per article.
  if ((flags & O_ACCMODE) != O_RDONLY) ::fcntl(fd, F_SETFL, flags & O_APPEND);
  return fd;
}

// openRegular for a DOS-form path. A file that is only read is opened as
// written first, which is what hostPath names whenever that exists; only
// when it does not is the case-insensitive lookup made. (The scan opens
// every new article, and the lookup costs a system call per file.) A file
// that may be created takes hostPath's spelling from the start.
int openDosRegular(const std::string& dosPath, int flags, struct stat& info, bool mayCreate) {
  if (!mayCreate) {
    const std::string asWritten = hostPathAsWritten(dosPath);
    const int fd = openRegular(asWritten, flags, info);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
    // When no other spelling exists the lookup names the same path: it is
    // not opened a second time (a kill file not made yet, at every look).
    const int missing = errno;
    const std::string host = hostPath(dosPath);
    if (host == asWritten) {
      errno = missing;
      return -1;
    }
    return openRegular(host, flags, info);
  }
  return openRegular(hostPath(dosPath), flags, info);
}

}  // namespace text_file_detail

TextReader::~TextReader() { closeText(*this); }

bool openText(TextReader& reader, const std::string& dosPath, TextForm form) {
  closeText(reader);
  resetReader(reader);
  reader.dosPath = dosPath;
  reader.form = form;
  struct stat info;
  reader.fd = openDosRegular(dosPath, O_RDONLY, info, false);
  return reader.fd >= 0;
}

bool fileOpens(const std::string& dosPath) {
  TextReader reader;
  return openText(reader, dosPath);
}

void rewindText(TextReader& reader) {
  // Opened again by name: a file replaced by a rewrite since it was opened is
  // read as it is now. When it cannot be opened any more, the old
  // descriptor still holds the text it had.
  struct stat info;
  const int fresh = openDosRegular(reader.dosPath, O_RDONLY, info, false);
  if (fresh >= 0) {
    if (reader.fd >= 0) ::close(reader.fd);
    reader.fd = fresh;
  } else if (reader.fd >= 0 && ::lseek(reader.fd, 0, SEEK_SET) < 0) {
    ioFailure(errno, "reading", reader.dosPath);
  }
  resetReader(reader);
}

bool atEndOfText(TextReader& reader) {
  skipLfAfterCr(reader);
  return peekByte(reader) < 0;
}

std::string readTextLine(TextReader& reader, std::size_t kept) {
  if (reader.form == TextForm::OwnFile) kept = std::min(kept, MaxTextLine);
  std::string line;
  std::string piece;
  bool ended = false;
  while (!ended) {
    ended = readTextPiece(reader, piece, sizeof reader.buffer);
    if (line.size() < kept) line.append(piece, 0, kept - line.size());
  }
  return line;
}

bool readTextPiece(TextReader& reader, std::string& piece, std::size_t maxBytes) {
  skipLfAfterCr(reader);
  piece.clear();
  while (piece.size() < maxBytes) {
    if (reader.ctrlZ || !fillBuffer(reader)) return true;
    // The bytes up to the next line end, Ctrl-Z or end of the buffer go at once.
    const char* start = reader.buffer + reader.position;
    const std::size_t available =
        std::min(reader.length - reader.position, maxBytes - piece.size());
    std::size_t n = 0;
    while (n < available && start[n] != '\n' && start[n] != '\r' &&
           !(start[n] == CtrlZ && reader.form != TextForm::Article))
      ++n;
    piece.append(start, n);
    reader.position += n;
    if (n < available) {
      const char c = start[n];
      if (c == CtrlZ) {
        reader.ctrlZ = true;
        return true;
      }
      ++reader.position;
      reader.pendingCr = c == '\r';
      return true;
    }
  }
  // Full: the line goes on unless its end comes right here.
  const int next = peekByte(reader);
  if (next == '\n' || next == '\r') {
    ++reader.position;
    reader.pendingCr = next == '\r';
    return true;
  }
  return next < 0;
}

std::vector<std::string> readAllTextLines(TextReader& reader) {
  std::vector<std::string> lines;
  while (!atEndOfText(reader)) lines.push_back(readTextLine(reader));
  return lines;
}

void closeText(TextReader& reader) {
  if (reader.fd >= 0) ::close(reader.fd);
  reader.fd = -1;
}

bool readFileBytes(const std::string& dosPath, std::string& bytes, std::size_t maxBytes,
                   int64_t* fileSize) {
  bytes.clear();
  struct stat info;
  const int fd = openDosRegular(dosPath, O_RDONLY, info, false);
  if (fd < 0) return false;
  bytes.resize(std::min(maxBytes, static_cast<std::size_t>(info.st_size)));
  std::size_t length = 0;
  const bool read = readOpenFile(fd, info, bytes.data(), bytes.size(), length, fileSize);
  bytes.resize(length);
  return read;
}

bool readFileBytesAt(int dirFd, const char* name, char* out, std::size_t capacity,
                     std::size_t& length, int64_t* fileSize) {
  length = 0;
  struct stat info;
  const int fd = openRegularAt(dirFd, name, O_RDONLY, info);
  return fd >= 0 && readOpenFile(fd, info, out, capacity, length, fileSize);
}
