#include "platform/fresh_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace {

/// Times the name is freed and taken again before the create gives up:
/// another process that keeps putting something there wins, without harm.
constexpr int CreateAttempts = 3;

}  // namespace

int createFreshFile(const std::string& hostPath, mode_t mode, const struct stat* owner) {
  for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
    struct stat old;
    if (::lstat(hostPath.c_str(), &old) == 0) {
      if (S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return -1;
      }
      if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) return -1;
    }
    const int fd =
        ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // The umask would take bits off; the file gets the mode it was asked for.
    const bool ownerKept =
        owner == nullptr || ::geteuid() != 0 || ::fchown(fd, owner->st_uid, owner->st_gid) == 0;
    if (!ownerKept || ::fchmod(fd, mode) != 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(hostPath.c_str());
      errno = error;
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}
