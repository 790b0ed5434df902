// The I/O floor of opening a group: the least work any reader must do to
// show the first selection screen of a spool directory when it offers the
// lowest-numbered new articles first. It lists the directory once, keeping
// the entries numbered above the last-read number, sorts them by number (in
// listing order where two names give one number), and for the lowest of
// them, up to the table size, opens the file relative to the directory,
// fstats it (a regular file, and its size) and reads its first 2,048 bytes,
// where the headers are. It then writes one line and ends; the benchmark
// runner times it to that line, as it times vantrel to its first status row.
//
//   bench_floor DIRECTORY LAST_READ TABLE_SIZE
//
// The line written: "floor: <kept> kept, <bytes> header bytes".
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

/// One new entry of the listing.
struct NewEntry {
  int64_t number;       ///< the article number of its name
  uint32_t listed;      ///< its place in the listing, for equal numbers
  uint32_t nameOffset;  ///< where its name starts in the names text
};

/// Reads the first bytes of a regular file; the count read, or -1.
ssize_t readHead(int dirFd, const char* name, char* buffer) {
  int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  ssize_t got = -1;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = ::read(fd, buffer, HeadBytes);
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
  std::vector<NewEntry> entries;
  std::string names;
  uint32_t listed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int64_t number = articleNumber(entry->d_name);
    ++listed;
    if (number <= lastRead) continue;
    entries.push_back(NewEntry{number, listed, static_cast<uint32_t>(names.size())});
    names.append(entry->d_name).push_back('\0');
  }
  std::sort(entries.begin(), entries.end(), [](const NewEntry& a, const NewEntry& b) {
    return a.number < b.number || (a.number == b.number && a.listed < b.listed);
  });
  char buffer[HeadBytes];
  long kept = 0;
  long long headerBytes = 0;
  for (const NewEntry& entry : entries) {
    if (kept >= tableSize) break;
    const ssize_t got = readHead(dirFd, names.data() + entry.nameOffset, buffer);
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
