// What the fuzz targets share: a scratch directory for the files they read,
// a quiet standard output, a standard input that holds the bytes of one
// input as keys, and a stop that libFuzzer reports as a crash.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "terminal/telnet_filter.h"

namespace fuzz_support {

/// Stops the run with a message when a property of the product fails; the
/// abort is the crash libFuzzer records with the input that caused it.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

/// The process's scratch directory (created on first use, removed at exit),
/// in memory when /dev/shm is there: the join file's rewrite syncs to disk,
/// which on a real disk would slow every input down a hundredfold.
/// Its name lives in a plain array, which no destructor can free before the
/// exit handler that removes the directory has run.
inline const char* scratchDir() {
  static char name[64];
  static const bool made = [] {
    std::strcpy(name, "/dev/shm/vantrel-fuzz-XXXXXX");
    if (mkdtemp(name) == nullptr) {
      std::strcpy(name, "/tmp/vantrel-fuzz-XXXXXX");
      if (mkdtemp(name) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
      }
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(name, ignored);
    });
    return true;
  }();
  (void)made;
  return name;
}

/// The host path of a name inside the scratch directory, its parent
/// directories created.
inline std::string scratchPath(const std::string& name) {
  std::filesystem::path path = std::filesystem::path(scratchDir()) / name;
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

/// The host path of a directory inside the scratch directory, created.
inline std::string scratchDirectory(const std::string& name) {
  std::filesystem::path path = std::filesystem::path(scratchDir()) / name;
  std::filesystem::create_directories(path);
  return path.string();
}

/// Replaces a file's contents with the bytes.
inline void writeFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  require(fd >= 0, "scratch file opens");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    require(n > 0, "scratch file is written");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

/// Sends standard output to /dev/null, so the screens the product draws do
/// not mix with libFuzzer's reports (which go to standard error).
inline void silenceStandardOutput() {
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  require(fd >= 0, "/dev/null opens");
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
}

/// Makes standard input an in-memory file holding exactly the bytes, read
/// from its start. A regular file is always ready, so the terminal never
/// waits: it reads the keys at once and meets their end only when asked for
/// more than there are.
inline void setStandardInput(std::string_view bytes) {
  static const int fd = [] {
    int made = ::memfd_create("vantrel-fuzz-keys", MFD_CLOEXEC);
    require(made >= 0, "memfd_create");
    return made;
  }();
  require(::ftruncate(fd, 0) == 0, "key file is emptied");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    require(n > 0, "key file is written");
    done += static_cast<std::size_t>(n);
  }
  require(::lseek(fd, 0, SEEK_SET) == 0, "key file is rewound");
  require(::dup2(fd, STDIN_FILENO) == STDIN_FILENO, "key file becomes standard input");
}

/// Bytes that end whatever telnet command the keys leave open on a serial
/// channel (which takes telnet commands out of its input), so that keys
/// after them are keys again; none of them is a key itself.
inline std::string closeTelnetCommand(std::string_view keys) {
  TelnetFilter filter;
  std::string answers;
  for (char c : keys) {
    uint8_t data = 0;
    telnetFilterByte(filter, static_cast<uint8_t>(c), data, answers);
  }
  switch (filter.state) {
    case TelnetState::Command:
      return "\xf1";  // a NOP
    case TelnetState::Option:
      return std::string(1, '\0');  // any option byte
    case TelnetState::Subnegotiation:
      return "\xff\xf0";  // IAC SE
    case TelnetState::SubnegotiationIac:
      return "\xf0";  // SE
    default:
      return "";
  }
}

/// The keys as a serial channel delivers them to the key decoder.
inline std::string telnetFiltered(std::string_view keys) {
  TelnetFilter filter;
  std::string answers, data;
  for (char c : keys) {
    uint8_t byte = 0;
    if (telnetFilterByte(filter, static_cast<uint8_t>(c), byte, answers))
      data += static_cast<char>(byte);
  }
  return data;
}

/// The channel environment every target runs with: the serial channel on
/// standard input and output, never a device.
inline void useStandardChannel() {
  ::unsetenv("VANTREL_COM1");
  ::unsetenv("VANTREL_COM2");
}

/// Every line of a text file, as the platform reader gives them.
inline std::vector<std::string> linesOf(const std::string& path) {
  TextReader reader;
  require(openText(reader, path), "text file opens");
  std::vector<std::string> lines;
  while (!atEndOfText(reader)) lines.push_back(readTextLine(reader));
  return lines;
}

/// The start every target that touches the user's files shares: output
/// silenced, the standard channel, and a scratch home directory whose path
/// it returns.
inline std::string startInScratchHome() {
  silenceStandardOutput();
  useStandardChannel();
  return scratchDirectory("home/sysop");
}

}  // namespace fuzz_support
