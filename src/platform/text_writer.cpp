// Text files as the program writes them: each line gets the line end of its
// file, CR LF or LF alone (UUCP execute and data files).
#include "platform/text_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fatal.h"
#include "platform/fresh_file.h"
#include "platform/paths.h"
#include "platform/text_reader.h"

using namespace text_file_detail;

namespace {

// Text is collected in a writer's pending bytes and goes to the file once 8192 have gathered or
// the writer closes, so until then the file can lag behind its callers. The descriptor tells
// whether a writer is open, and flushing and closing do nothing without one. Failed opens come
// back as false with errno set, while failed writes, syncs and closes of written files go to
// ioFailure. Fresh files and backup copies take their permission bits and owner from a model file
// looked up beforehand.
void writeAll(int fd, const char* data, std::size_t size, const std::string& dosPath) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      // A write may take fewer bytes than asked, so the next one starts after those already taken.
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      // The signal came before any byte was taken, so after this check the same bytes are tried
      // again.
      checkPendingSignal();
    } else {
      // A count of zero sets no errno, so EIO is reported in its place.
      ioFailure(n < 0 ? errno : EIO, "writing", dosPath);
    }
  }
}

/// True when the open file holds exactly text: the same size, the same bytes.
bool holdsExactly(int fd, const struct stat& info, const std::string& text) {
  // The loop below reads only as many bytes as text has, so without this test a longer file that
  // begins with text would pass as equal.
  if (static_cast<uint64_t>(info.st_size) != text.size()) return false;
  char buffer[4096];
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, text.size() - at));
    if (n < 0 && errno == EINTR) continue;
    // A count of zero means the file ended before text did, for instance because it shrank after
    // its size was taken.
    if (n <= 0 || std::memcmp(buffer, text.data() + at, static_cast<std::size_t>(n)) != 0)
      return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

namespace text_file_detail {

void flushWriter(TextWriter& writer) {
  if (writer.pending.empty() || writer.fd < 0) return;
  writeAll(writer.fd, writer.pending.data(), writer.pending.size(), writer.dosPath);
  // Cleared only after everything is written, so a second flush does not write the same bytes
  // again.
  writer.pending.clear();
}

mode_t defaultFileMode() {
  // The mask can only be read by setting it, so it is zero for a moment and then put back. A mask
  // of 022 gives new files 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

ModelFile modelFileAt(const std::string& hostPath) {
  ModelFile model;
  // Any failure of stat counts as no model, and info may then only be used after checking found.
  model.found = ::stat(hostPath.c_str(), &model.info) == 0;
  return model;
}

}  // namespace text_file_detail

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
  // Text still pending for an earlier file is dropped here, so a writer must be closed before it
  // is opened again if that text is to be kept.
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
    // Without a model path the default ModelFile has found false, which gives the umask's
    // permission bits and a null owner.
    writer.fd = createFreshFile(hostPath(dosPath), model.mode(), model.owner());
    return writer.fd >= 0;
  }
  const int flags = writerFlags(mode);
  struct stat info;
  // Whether the path may be created follows from O_CREAT, so Append, which lacks it, fails on a
  // missing file.
  writer.fd = openDosRegular(dosPath, flags, info, (flags & O_CREAT) != 0);
  return writer.fd >= 0;
}

bool openTextWriterBeneath(TextWriter& writer, const std::string& dosFolder,
                           const std::string& dosPath, LineEnd lineEnd, CreateMode mode) {
  startWriter(writer, dosPath, lineEnd);
  const std::string folder = hostPath(dosFolder);
  const std::string host = hostPath(dosPath);
  // The path must go on with a slash and at least one more character after the folder. For
  // /a/home, /a/home/x passes, but /a/homework/x fails at the slash test and /a/home/ at the
  // length.
  if (mode == CreateMode::Fresh || folder.empty() || host.size() <= folder.size() + 1 ||
      host.compare(0, folder.size(), folder) != 0 || host[folder.size()] != '/') {
    errno = EXDEV;
    return false;
  }
  // This first open may pass through links, as the folder is the caller's starting point; only the
  // parts below it are opened with O_NOFOLLOW.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t start = folder.size() + 1;
  // Each turn opens one folder from the one before and closes the earlier one. For Sub/new it
  // opens Sub and leaves start at new, the name opened last.
  for (std::size_t slash; dirFd >= 0 && (slash = host.find('/', start)) != std::string::npos;
       start = slash + 1) {
    const std::string part = host.substr(start, slash - start);
    const int inner =
        ::openat(dirFd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Closing may change errno, so the result of openat is kept across it for the caller.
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
    // The status comes from the open descriptor, so it describes the very file whose bytes are
    // compared. The bytes are read last, only when everything else matches.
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
  // After EINTR the descriptor may already be released, so close is not tried again.
  if (::close(fd) != 0 && errno != EINTR) ioFailure(errno, "writing", dosPath);
  return true;
}

void writeText(TextWriter& writer, const std::string& text) {
  writer.pending += text;
  // The limit is no maximum: a single text longer than 8192 bytes is collected whole and then
  // written at once.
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
  // Marked closed before the call, so that the destructor cannot close the same descriptor number
  // a second time.
  writer.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) ioFailure(errno, "writing", writer.dosPath);
}

void discardPendingFile(TextWriter& writer) {
  if (writer.tempPath.empty()) return;
  if (writer.fd >= 0) ::close(writer.fd);
  writer.fd = -1;
  writer.pending.clear();
  ::unlink(writer.tempPath.c_str());
  // With the path empty and the descriptor at -1, a later call or the destructor finds nothing
  // left to do.
  writer.tempPath.clear();
}

void removeFile(const std::string& dosPath) {
  if (::unlink(hostPath(dosPath).c_str()) != 0 && errno != ENOENT) {
    ioFailure(errno, "deleting", dosPath);
  }
}

void makeFolder(const std::string& dosPath) {
  const std::string host = hostPath(dosPath);
  if (::mkdir(host.c_str(), 0777) == 0) return;
  // The stat below may change errno, so the error of mkdir is kept for the report. A plain file at
  // the name is therefore reported as EEXIST.
  const int error = errno;
  struct stat info;
  if (error == EEXIST && ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
  ioFailure(error, "creating", dosPath);
}
