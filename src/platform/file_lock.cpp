// Lock files: the file's name with ".lck" added, held with an fcntl write
// lock and never deleted.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/fatal.h"
#include "platform/paths.h"

FileLock::~FileLock() { unlockFile(*this); }

namespace {

/// Opens the lock file beside the file with openFlags added and takes its
/// lock, waiting for it when `wait`: false when it does not wait and another
/// process holds it. An error opening or locking takes the report.
bool takeLock(FileLock& lock, const std::string& dosPathOfFile, int openFlags, bool wait) {
  unlockFile(lock);
  const std::string dosPath = dosPathOfFile + ".lck";
  lock.fd = ::open(hostPath(dosPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | openFlags, 0666);
  if (lock.fd < 0) ioFailure(errno, "opening", dosPath);
  struct flock region {};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  while (::fcntl(lock.fd, wait ? F_SETLKW : F_SETLK, &region) != 0) {
    if (!wait && (errno == EAGAIN || errno == EACCES)) {
      unlockFile(lock);
      return false;
    }
    if (errno != EINTR) ioFailure(errno, "locking", dosPath);
    checkPendingSignal();
  }
  return true;
}

}  // namespace

void lockFile(FileLock& lock, const std::string& dosPathOfFile) {
  takeLock(lock, dosPathOfFile, 0, true);
}

bool tryLockFile(FileLock& lock, const std::string& dosPathOfFile) {
  return takeLock(lock, dosPathOfFile, O_NOFOLLOW, false);
}

void unlockFile(FileLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);  // closing drops the lock
  lock.fd = -1;
}
