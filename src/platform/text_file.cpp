// Text files as the program reads and writes them.
//
// Format: a sequence of lines. On reading, a line ends at CR LF, at CR alone
// or at LF alone (DOS files end lines with CR LF, Linux files with LF). In
// the program's own files a Ctrl-Z byte (26) ends the text wherever it
// stands, and in those whose format has 255-character lines (join, kill,
// static, forum set) the rest of a longer line is skipped. News is read
// whole: a Ctrl-Z in an article is a byte of its text. On writing, each line
// gets the line end of its file: CR LF, or LF alone (UUCP execute and data
// files).
//
// Files that must not be lost are replaced whole: the new text goes to a
// uniquely named temporary file beside the old one (a dot-name, so directory
// listings pass it over), is synced, takes the old file's permission bits and
// is renamed over it; the directory is synced after. Lock files are the
// file's name with ".lck" added, held with an fcntl write lock and never
// deleted; one that is a symbolic link is never opened through it.
#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/fatal.h"
#include "platform/fresh_file.h"
#include "platform/paths.h"

namespace {

constexpr char CtrlZ = 26;

/// Opens path (relative to the directory dirFd, or AT_FDCWD) without
/// blocking on a FIFO or a device; only a regular file is kept, and its
/// status is left in info. -1 with errno set otherwise.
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

/// openRegular for a DOS-form path. A file that is only read is opened as
/// written first, which is what hostPath names whenever that exists; only
/// when it does not is the case-insensitive lookup made. (The scan opens
/// every new article, and the lookup costs a system call per file.) A file
/// that may be created takes hostPath's spelling from the start.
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

void writeAll(int fd, const char* data, std::size_t size, const std::string& dosPath) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      checkPendingSignal();
    } else {
      ioFailure(n < 0 ? errno : EIO, "writing", dosPath);
    }
  }
}

void flushWriter(TextWriter& writer) {
  if (writer.pending.empty() || writer.fd < 0) return;
  writeAll(writer.fd, writer.pending.data(), writer.pending.size(), writer.dosPath);
  writer.pending.clear();
}

std::string joinedLines(const std::vector<std::string>& lines, LineEnd lineEnd) {
  const char* end = lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

mode_t defaultFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

/// The file a new file takes its permission bits (and, as root, its owner)
/// from, as stat found it at hostPath; with none there, new files' defaults.
struct ModelFile {
  struct stat info;    ///< the model's status, when found
  bool found = false;  ///< a file was there
  mode_t mode() const { return found ? (info.st_mode & 07777) : defaultFileMode(); }
  const struct stat* owner() const { return found ? &info : nullptr; }
};

ModelFile modelFileAt(const std::string& hostPath) {
  ModelFile model;
  model.found = ::stat(hostPath.c_str(), &model.info) == 0;
  return model;
}

/// Follows symbolic links to the file they name (which need not exist yet).
std::string linkTarget(const std::string& host, const std::string& dosPath) {
  std::string path = host;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) ioFailure(errno, "opening", dosPath);
    const std::string next(target, static_cast<std::size_t>(n));
    path = next[0] == '/' ? next : hostDirectoryOf(path) + "/" + next;
  }
  ioFailure(ELOOP, "opening", dosPath);
}

std::string baseNameOf(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

/// A temporary file being filled for a file that must appear whole.
struct TempFile {
  std::string path;
  int fd = -1;
};

/// Takes the failure report after removing the temporary file, so that a
/// failed replacement leaves nothing behind but the old file.
[[noreturn]] void failTemp(TempFile& temp, int error, const char* operation,
                           const std::string& dosPath) {
  if (temp.fd >= 0) ::close(temp.fd);
  ::unlink(temp.path.c_str());
  ioFailure(error, operation, dosPath);
}

/// The mkostemp pattern of a temporary file beside target: hidden, named
/// after it.
std::string tempPatternFor(const std::string& target) {
  return hostDirectoryOf(target) + "/." + baseNameOf(target) + ".XXXXXX";
}

/// Creates a unique temporary file beside target and writes, chmods and
/// syncs the text in it; the file is closed on return.
TempFile writeTemp(const std::string& target, const std::string& text, mode_t mode,
                   const struct stat* owner, const std::string& dosPath) {
  TempFile temp;
  std::string pattern = tempPatternFor(target);
  temp.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (temp.fd < 0) ioFailure(errno, "creating", dosPath);
  temp.path = pattern;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(temp.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failTemp(temp, n < 0 ? errno : EIO, "writing", dosPath);
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(temp.fd, mode) != 0) failTemp(temp, errno, "writing", dosPath);
  if (owner != nullptr && ::geteuid() == 0 &&
      ::fchown(temp.fd, owner->st_uid, owner->st_gid) != 0) {
    failTemp(temp, errno, "writing", dosPath);
  }
  if (::fsync(temp.fd) != 0) failTemp(temp, errno, "writing", dosPath);
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) failTemp(temp, errno, "writing", dosPath);
  return temp;
}

/// Makes a rename or link in directory dir durable.
void syncDirectory(const std::string& dir, const std::string& dosPath) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the entry is in place; only its durability is unknown
  // Some file systems cannot sync a directory (EINVAL); that is not a failure.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int error = errno;
    ::close(fd);
    ioFailure(error, "writing", dosPath);
  }
  ::close(fd);
}

/// link() without overwriting; renameat2 where hard links are not offered.
int linkNoReplace(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

}  // namespace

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

// A writer left open still gets its text out, or the failure is reported; a
// pending file never published is removed.
TextWriter::~TextWriter() {
  if (!tempPath.empty())
    discardPendingFile(*this);
  else
    closeTextWriter(*this);
}

namespace {

/// Makes the writer ready for a file newly opened: an old one closed unwritten.
void startWriter(TextWriter& writer, const std::string& dosPath, LineEnd lineEnd) {
  if (writer.fd >= 0) ::close(writer.fd);
  writer.fd = -1;
  writer.dosPath = dosPath;
  writer.lineEnd = lineEnd;
  writer.pending.clear();
  writer.tempPath.clear();
}

/// The open flags of a writer's mode other than Fresh. The name is never
/// followed when it is a symbolic link: a link planted there would lead the
/// write to its target.
int writerFlags(CreateMode mode) {
  int flags = O_WRONLY | O_NOFOLLOW;
  if (mode == CreateMode::Truncate) flags |= O_CREAT | O_TRUNC;
  if (mode == CreateMode::Append) flags |= O_APPEND;
  if (mode == CreateMode::Exclusive) flags |= O_CREAT | O_EXCL;
  return flags;
}

}  // namespace

bool openTextWriter(TextWriter& writer, const std::string& dosPath, LineEnd lineEnd,
                    CreateMode mode, const std::string& modeOfDosPath) {
  startWriter(writer, dosPath, lineEnd);
  if (mode == CreateMode::Fresh) {
    const ModelFile model =
        modeOfDosPath.empty() ? ModelFile{} : modelFileAt(hostPath(modeOfDosPath));
    writer.fd = createFreshFile(hostPath(dosPath), model.mode(), model.owner());
    return writer.fd >= 0;
  }
  const int flags = writerFlags(mode);
  struct stat info;
  writer.fd = openDosRegular(dosPath, flags, info, (flags & O_CREAT) != 0);
  return writer.fd >= 0;
}

bool openTextWriterBeneath(TextWriter& writer, const std::string& dosFolder,
                           const std::string& dosPath, LineEnd lineEnd, CreateMode mode) {
  startWriter(writer, dosPath, lineEnd);
  const std::string folder = hostPath(dosFolder);
  const std::string host = hostPath(dosPath);
  if (mode == CreateMode::Fresh || folder.empty() || host.size() <= folder.size() + 1 ||
      host.compare(0, folder.size(), folder) != 0 || host[folder.size()] != '/') {
    errno = EXDEV;
    return false;
  }
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t start = folder.size() + 1;
  for (std::size_t slash; dirFd >= 0 && (slash = host.find('/', start)) != std::string::npos;
       start = slash + 1) {
    const std::string part = host.substr(start, slash - start);
    const int inner =
        ::openat(dirFd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(dirFd);
    dirFd = inner;
    errno = error;
  }
  if (dirFd < 0) return false;
  struct stat info;
  writer.fd = openRegularAt(dirFd, host.c_str() + start, writerFlags(mode), info);
  const int error = errno;
  ::close(dirFd);
  errno = error;
  return writer.fd >= 0;
}

namespace {

/// True when the open file holds exactly text: the same size, the same bytes.
bool holdsExactly(int fd, const struct stat& info, const std::string& text) {
  if (static_cast<uint64_t>(info.st_size) != text.size()) return false;
  char buffer[4096];
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, text.size() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || std::memcmp(buffer, text.data() + at, static_cast<std::size_t>(n)) != 0)
      return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool writeBackupCopy(const std::string& dosPath, const std::string& text,
                     const std::string& modelDosPath) {
  const ModelFile model = modelFileAt(hostPath(modelDosPath));
  const mode_t mode = model.mode();
  const std::string host = hostPath(dosPath);
  // A backup that already is what a fresh one would be is left as it is.
  const int old = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (old >= 0) {
    struct stat info;
    const bool root = ::geteuid() == 0;
    const bool same =
        ::fstat(old, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        (info.st_mode & 07777) == mode &&
        (root && model.found ? info.st_uid == model.info.st_uid && info.st_gid == model.info.st_gid
                             : info.st_uid == ::geteuid()) &&
        holdsExactly(old, info, text);
    ::close(old);
    if (same) return true;
  }
  const int fd = createFreshFile(host, mode, model.owner());
  if (fd < 0) return false;
  writeAll(fd, text.data(), text.size(), dosPath);
  if (::close(fd) != 0 && errno != EINTR) ioFailure(errno, "writing", dosPath);
  return true;
}

void writeText(TextWriter& writer, const std::string& text) {
  writer.pending += text;
  if (writer.pending.size() >= 8192) flushWriter(writer);
}

void writeTextLine(TextWriter& writer, const std::string& text) {
  writeText(writer, text + (writer.lineEnd == LineEnd::CrLf ? "\r\n" : "\n"));
}

void closeTextWriter(TextWriter& writer, bool syncToDisk) {
  if (writer.fd < 0) return;
  flushWriter(writer);
  if (syncToDisk && ::fsync(writer.fd) != 0) ioFailure(errno, "writing", writer.dosPath);
  const int fd = writer.fd;
  writer.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) ioFailure(errno, "writing", writer.dosPath);
}

FileLock::~FileLock() { unlockFile(*this); }

namespace {

/// Opens the lock file beside the file and takes its lock, waiting for it
/// when `wait`. The name is never followed when it is a symbolic link
/// (O_NOFOLLOW), nor blocks on a FIFO: such a name, a folder or a device
/// there is Refused. Any other error opening or locking takes the report.
LockOutcome takeLock(FileLock& lock, const std::string& dosPathOfFile, bool wait) {
  unlockFile(lock);
  const std::string dosPath = lockFilePath(dosPathOfFile);
  lock.fd = ::open(hostPath(dosPath).c_str(),
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (lock.fd < 0) {
    if (errno == ELOOP || errno == EISDIR || errno == ENXIO) return LockOutcome::Refused;
    ioFailure(errno, "opening", dosPath);
  }
  struct stat info;
  if (::fstat(lock.fd, &info) != 0) ioFailure(errno, "opening", dosPath);
  if (!S_ISREG(info.st_mode)) {
    unlockFile(lock);
    return LockOutcome::Refused;
  }
  struct flock region {};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  while (::fcntl(lock.fd, wait ? F_SETLKW : F_SETLK, &region) != 0) {
    if (!wait && (errno == EAGAIN || errno == EACCES)) {
      unlockFile(lock);
      return LockOutcome::Busy;
    }
    if (errno != EINTR) ioFailure(errno, "locking", dosPath);
    checkPendingSignal();
  }
  return LockOutcome::Held;
}

}  // namespace

std::string lockFilePath(const std::string& dosPathOfFile) { return dosPathOfFile + ".lck"; }

LockOutcome lockFile(FileLock& lock, const std::string& dosPathOfFile) {
  return takeLock(lock, dosPathOfFile, true);
}

LockOutcome tryLockFile(FileLock& lock, const std::string& dosPathOfFile) {
  return takeLock(lock, dosPathOfFile, false);
}

void unlockFile(FileLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);  // closing drops the lock
  lock.fd = -1;
}

void atomicRewrite(const std::string& dosPath, const std::vector<std::string>& lines,
                   LineEnd lineEnd) {
  const std::string target = linkTarget(hostPath(dosPath), dosPath);
  const ModelFile old = modelFileAt(target);
  TempFile temp = writeTemp(target, joinedLines(lines, lineEnd), old.mode(), old.owner(), dosPath);
  if (::rename(temp.path.c_str(), target.c_str()) != 0) failTemp(temp, errno, "renaming", dosPath);
  syncDirectory(hostDirectoryOf(target), dosPath);
}

bool publishNewFile(const std::string& dosPath, const std::vector<std::string>& lines,
                    LineEnd lineEnd) {
  const std::string target = hostPath(dosPath);
  TempFile temp =
      writeTemp(target, joinedLines(lines, lineEnd), defaultFileMode(), nullptr, dosPath);
  if (linkNoReplace(temp.path, target) != 0) {
    const int error = errno;
    ::unlink(temp.path.c_str());
    if (error != EEXIST) ioFailure(error, "creating", dosPath);
    errno = EEXIST;
    return false;
  }
  ::unlink(temp.path.c_str());  // gone already when renameat2 moved it
  syncDirectory(hostDirectoryOf(target), dosPath);
  return true;
}

void openPendingFile(TextWriter& writer, const std::string& dosPath, LineEnd lineEnd) {
  discardPendingFile(writer);
  closeTextWriter(writer);
  writer.dosPath = dosPath;
  writer.lineEnd = lineEnd;
  writer.pending.clear();
  const std::string target = hostPath(dosPath);
  std::string pattern = tempPatternFor(target);
  writer.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (writer.fd < 0) ioFailure(errno, "creating", dosPath);
  if (::fchmod(writer.fd, defaultFileMode()) != 0) ioFailure(errno, "writing", dosPath);
  writer.tempPath = pattern;
  // The fatal path takes the temporary file away by its DOS-form name: the
  // directory as the caller wrote it and the name as it was made.
  const std::size_t cut = dosPath.rfind('\\');
  removeOnFailure((cut == std::string::npos ? std::string() : dosPath.substr(0, cut + 1)) +
                  baseNameOf(pattern));
}

bool publishPendingFile(TextWriter& writer, const std::string& dosPath) {
  TempFile temp{writer.tempPath, -1};
  if (writer.fd >= 0) {
    flushWriter(writer);
    if (::fsync(writer.fd) != 0) {
      temp.fd = writer.fd;
      writer.fd = -1;
      failTemp(temp, errno, "writing", writer.dosPath);
    }
    const int fd = writer.fd;
    writer.fd = -1;
    if (::close(fd) != 0) failTemp(temp, errno, "writing", writer.dosPath);
  }
  const std::string target = hostPath(dosPath);
  if (linkNoReplace(temp.path, target) != 0) {
    if (errno != EEXIST) failTemp(temp, errno, "creating", dosPath);
    // renameat2 may have been tried: the temporary file is still there then.
    errno = EEXIST;
    return false;
  }
  ::unlink(temp.path.c_str());  // gone already when renameat2 moved it
  writer.tempPath.clear();
  syncDirectory(hostDirectoryOf(target), dosPath);
  return true;
}

void discardPendingFile(TextWriter& writer) {
  if (writer.tempPath.empty()) return;
  if (writer.fd >= 0) ::close(writer.fd);
  writer.fd = -1;
  writer.pending.clear();
  ::unlink(writer.tempPath.c_str());
  writer.tempPath.clear();
}

bool isTemporaryName(std::string_view name, const std::function<bool(std::string_view)>& isTarget) {
  // mkostemp's six characters are letters and digits.
  constexpr std::size_t Unique = 6;
  if (name.size() < Unique + 3 || name[0] != '.' || name[name.size() - Unique - 1] != '.')
    return false;
  for (char c : name.substr(name.size() - Unique)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return isTarget(name.substr(1, name.size() - Unique - 2));
}

int removeOldTemporaries(const std::string& dosFolder,
                         const std::function<bool(std::string_view)>& isTarget, int ageSeconds) {
  const std::string folder = hostPath(dosFolder);
  DIR* handle = ::opendir(folder.empty() ? "." : folder.c_str());
  if (handle == nullptr) return 0;
  const time_t before = ::time(nullptr) - ageSeconds;
  int removed = 0;
  while (const dirent* entry = ::readdir(handle)) {
    if (!isTemporaryName(entry->d_name, isTarget)) continue;
    struct stat info;
    if (::fstatat(::dirfd(handle), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_mtime > before)
      continue;
    if (::unlinkat(::dirfd(handle), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(handle);
  return removed;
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

void removeFile(const std::string& dosPath) {
  if (::unlink(hostPath(dosPath).c_str()) != 0 && errno != ENOENT) {
    ioFailure(errno, "deleting", dosPath);
  }
}

void makeFolder(const std::string& dosPath) {
  const std::string host = hostPath(dosPath);
  if (::mkdir(host.c_str(), 0777) == 0) return;
  const int error = errno;
  struct stat info;
  if (error == EEXIST && ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
  ioFailure(error, "creating", dosPath);
}
