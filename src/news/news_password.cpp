// The news server's password file: its first line, read only when no one
// but its owner may read the file.
#include "news/news_password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

/// Most octets of a password kept.
constexpr std::size_t MaxPasswordOctets = 255;

}  // namespace

// An empty or overlong first line is stored in `password` before false is returned, while earlier
// failures leave it untouched, so callers must go by the result.
bool readNewsPassword(const std::string& hostPath, std::string& password, std::string& problem) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; O_NOFOLLOW makes it fail
  // when the last path component is a symlink.
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    problem = "the password file " + hostPath + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  std::string bytes;
  bool fine = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!fine) {
    problem = "the password file " + hostPath + " is not a regular file";
  } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    fine = false;
    problem = "the password file " + hostPath + " may be read by others: make it mode 600";
  } else {
    // Room for more than 255 octets lets a first line of 256 show its excess, so it is refused
    // below, not cut.
    char buffer[MaxPasswordOctets + 2];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      fine = false;
      problem = "the password file " + hostPath + " cannot be read: " + std::strerror(errno);
    } else {
      bytes.assign(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  if (!fine) return false;
  // Without a line end this is npos, and substr takes everything read.
  const std::size_t end = bytes.find_first_of("\r\n");
  password = bytes.substr(0, end);
  if (password.empty() || password.size() > MaxPasswordOctets) {
    problem = "the password file " + hostPath + " holds no password on its first line";
    return false;
  }
  return true;
}
