// Lock files: the file's name with ".lck" added, held with an fcntl write
// lock and never deleted; one that is a symbolic link is never opened
// through it.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/fatal.h"
#include "platform/paths.h"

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
