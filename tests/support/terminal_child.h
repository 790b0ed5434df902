// A Terminal driven in a forked child whose channel is a pipe, a packet
// socket (one message per write) or a pseudo-terminal, so that the terminal
// tests see every byte, every write call, the modes of the terminal and the
// exit code.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_support::terminal_child {

struct ChannelSetup {
  bool localMode = false;
  int16_t port = 0;
  bool openChannel = true;      ///< call termOpenChannel before the body
  bool packets = false;         ///< a SOCK_SEQPACKET socket: one message per write()
  bool stderrIsOutput = false;  ///< standard error is the channel too
  bool keepInputOpen = false;   ///< the test closes the input itself
  const char* com1 = nullptr;   ///< VANTREL_COM1; unset when null
  int terminalFd = -1;          ///< a pty slave as standard input and output
};

struct Child {
  pid_t pid = -1;
  int input = -1;   ///< the test's end of what the program reads
  int output = -1;  ///< the test's end of what the program writes
  int errors = -1;  ///< the test's end of the program's standard error
  bool packets = false;
};

struct Outcome {
  std::string output;               ///< every byte written to the channel
  std::vector<std::string> writes;  ///< one entry per write() (packet channel)
  std::string errors;               ///< standard error
  int exitCode = -1;                ///< -1 when ended by a signal
};

using Body = void (*)();

/// Writes all of bytes to fd (stops when a write fails).
void writeAll(int fd, std::string_view bytes);
/// Runs body on the channel in a child process; input is all there before the
/// program starts. The child ends with exit code 0 after the body.
Child startChild(const ChannelSetup& setup, std::string_view input, void (*body)());
/// Reads one chunk (or one message); empty at the end or after 10 s of silence.
std::string readSome(int fd);
/// Reads until the text holds marker (or the line goes quiet).
std::string readUntil(int fd, std::string_view marker);
/// Closes the test's ends, collects what the child wrote and waits for it.
Outcome finish(Child& child);
/// startChild, then finish.
Outcome run(const ChannelSetup& setup, std::string_view input, void (*body)());

// A pseudo-terminal whose slave stays open in the test, so that its modes
// can be read before and after the program.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string slaveName;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slaveName = ptsname(master);
    slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  termios modes() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

/// Expects the two terminals' modes to be the same.
void expectSameModes(const termios& a, const termios& b);
/// What the child reports about the modes of descriptor fd.
void writeModes(int fd);

}  // namespace test_support::terminal_child
