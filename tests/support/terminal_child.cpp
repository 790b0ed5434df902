#include "support/terminal_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "terminal/terminal.h"

namespace test_support::terminal_child {

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs body on the channel in a child process; input is all there before the
// program starts. The child ends with exit code 0 after the body.
Child startChild(const ChannelSetup& setup, std::string_view input, void (*body)()) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2];
  if (setup.packets) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, in), 0);
    if (!input.empty()) send(in[0], input.data(), input.size(), 0);
  } else if (setup.terminalFd < 0) {
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    writeAll(in[1], input);
  }
  EXPECT_EQ(pipe(err), 0);
  // The child must not repeat the runner's buffered output, nor inherit a
  // channel that other tests of this runner opened.
  std::fflush(nullptr);
  termFlush();
  pid_t pid = fork();
  if (pid == 0) {
    termCloseChannel();
    if (setup.packets) {
      dup2(in[1], 0);
      dup2(in[1], 1);
      close(in[0]);
      close(in[1]);
    } else if (setup.terminalFd >= 0) {
      dup2(setup.terminalFd, 0);
      dup2(setup.terminalFd, 1);
    } else {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    }
    dup2(setup.stderrIsOutput ? 1 : err[1], 2);
    close(err[0]), close(err[1]);
    unsetenv("VANTREL_COM1");
    unsetenv("VANTREL_COM2");
    if (setup.com1 != nullptr) setenv("VANTREL_COM1", setup.com1, 1);
    if (setup.openChannel) termOpenChannel(setup.localMode, setup.port);
    body();
    termRestore();
    _exit(0);
  }
  Child child;
  child.pid = pid;
  child.packets = setup.packets;
  close(err[1]);
  child.errors = err[0];
  if (setup.packets) {
    close(in[1]);
    child.input = child.output = in[0];
    if (!setup.keepInputOpen) shutdown(in[0], SHUT_WR);
  } else if (setup.terminalFd < 0) {
    close(in[0]);
    close(out[1]);
    child.input = in[1];
    child.output = out[0];
    if (!setup.keepInputOpen) {
      close(child.input);
      child.input = -1;
    }
  }
  return child;
}

// Reads one chunk (or one message); empty at the end or after 10 s of silence.
std::string readSome(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 10000) <= 0) return "";
  char buffer[4096];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
}

// Reads until the text holds marker (or the line goes quiet).
std::string readUntil(int fd, std::string_view marker) {
  std::string text;
  while (text.find(marker) == std::string::npos) {
    std::string chunk = readSome(fd);
    if (chunk.empty()) break;
    text += chunk;
  }
  return text;
}

Outcome finish(Child& child) {
  Outcome outcome;
  if (child.input >= 0 && child.input != child.output) close(child.input);
  if (child.input >= 0 && child.input == child.output) shutdown(child.input, SHUT_WR);
  if (child.output >= 0) {
    for (std::string chunk; !(chunk = readSome(child.output)).empty();) {
      outcome.output += chunk;
      outcome.writes.push_back(chunk);
    }
    close(child.output);
  }
  for (std::string chunk; !(chunk = readSome(child.errors)).empty();) outcome.errors += chunk;
  close(child.errors);
  int status = 0;
  waitpid(child.pid, &status, 0);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

Outcome run(const ChannelSetup& setup, std::string_view input, void (*body)()) {
  Child child = startChild(setup, input, body);
  return finish(child);
}

void expectSameModes(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
}

// What the child reports about the modes of descriptor fd.
void writeModes(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  termWrite((t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) ? "cooked" : "raw", " ",
            (t.c_iflag & (ICRNL | INLCR | IGNCR | IXON)) ? "translating" : "plain", " ",
            (t.c_oflag & OPOST) ? "processed" : "unprocessed", "|");
}

}  // namespace test_support::terminal_child
