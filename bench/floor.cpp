// The I/O floor of opening a group: the least work any reader must do to
// show the first selection screen of a spool directory. It lists the
// directory once, and for every entry numbered above the last-read number
// (up to the table size) it looks up the size and reads the first 2,048
// bytes, where the headers are. It then writes one line and ends; the
// benchmark runner times it to that line, as it times vantrel to its first
// status row.
//
//   bench_floor DIRECTORY LAST_READ TABLE_SIZE
//
// The line written: "floor: <kept> kept, <bytes> header bytes".
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t HeadBytes = 2048;

/// A file name read as a decimal article number; 0 when it is not one.
int64_t articleNumber(const char* name) {
  int64_t n = 0;
  if (*name == '\0') return 0;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + (*p - '0');
    if (n > INT32_MAX) return 0;
  }
  return n;
}

/// Reads the first bytes of an article; the count read, or -1.
ssize_t readHead(int dirFd, const char* name, char* buffer) {
  int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t got = ::read(fd, buffer, HeadBytes);
  ::close(fd);
  return got;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_floor DIRECTORY LAST_READ TABLE_SIZE\n");
    return 2;
  }
  const int64_t lastRead = std::strtoll(argv[2], nullptr, 10);
  const long tableSize = std::strtol(argv[3], nullptr, 10);
  DIR* dir = ::opendir(argv[1]);
  if (dir == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const int dirFd = ::dirfd(dir);
  char buffer[HeadBytes];
  long kept = 0;
  long long headerBytes = 0;
  while (kept < tableSize) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (entry->d_name[0] == '.' || articleNumber(entry->d_name) <= lastRead) continue;
    struct stat info;
    if (::fstatat(dirFd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    const ssize_t got = readHead(dirFd, entry->d_name, buffer);
    if (got < 0) continue;
    headerBytes += got;
    ++kept;
  }
  ::closedir(dir);
  char line[96];
  const int length =
      std::snprintf(line, sizeof line, "floor: %ld kept, %lld header bytes\r\n", kept, headerBytes);
  return ::write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) == length ? 0 : 1;
}
