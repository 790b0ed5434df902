// The Terminal driven in a child process whose channel is a pipe, a packet
// socket (one message per write) or a pseudo-terminal, so that every byte,
// every write call, the modes of the terminal and the exit code can be seen.
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/build_profile.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"

namespace {

using namespace std::string_literals;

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

using Body = void (*)();

}  // namespace

TEST(Terminal, OutputBytesOnEachChannel) {
  struct Case {
    bool localMode;
    Body body;
    std::string expected;
  } cases[] = {
      {false, [] { termGotoXY(1, 22); }, "\x1b[22;1f"},
      {false, [] { termGotoXY(300, 0); }, "\x1b[0;300f"},
      {false, [] { termClearScreen(); }, "\x1b[2J\x1b[1;1f"},
      {false, [] { termClearEol(); }, "\x1b[0K"},
      {false, [] { termHighlight(), termNormal(); }, "\x1b[7m\x1b[m"},
      {false, [] { termWriteLn(""); }, "\r\n"},
      {false, [] { termWriteAt(3, 4, "hi"), termClearAt(1, 5); }, "\x1b[4;3fhi\x1b[5;1f\x1b[0K"},
      {false, [] { termWriteInt(-5), termWriteInt(7, 3), termWriteInt(123, 2); }, "-5  7123"},
      {false, [] { termWriteLn("a", "b", "c", 4, "d", -5, "e"); }, "abc4d-5e\r\n"},
      {false, [] { termWrite(std::string("\0\a\xff\n", 4)); }, std::string("\0\a\xff\n", 4)},
      {true, [] { termGotoXY(1, 22); }, "\x1b[22;1H"},
      {true, [] { termGotoXY(257, 2); }, "\x1b[2;1H"},  // the low 8 bits
      {true, [] { termGotoXY(81, 1), termGotoXY(0, 1), termGotoXY(1, ScreenRows + 1); }, ""},
      {true, [] { termGotoXY(80, ScreenRows); }, "\x1b[" + std::to_string(ScreenRows) + ";80H"},
      {true, [] { termClearScreen(); }, "\x1b[2J\x1b[H"},
      {true, [] { termClearEol(); }, "\x1b[K"},
      {true, [] { termHighlight(), termNormal(); }, "\x1b[1m\x1b[22m"},
      {true, [] { termWriteLn("x", 12); }, "x12\r\n"},
  };
  for (const Case& c : cases) {
    ChannelSetup setup;
    setup.localMode = c.localMode;
    Outcome outcome = run(setup, "", c.body);
    EXPECT_EQ(outcome.output, c.expected) << (c.localMode ? "console" : "serial");
    EXPECT_EQ(outcome.exitCode, 0);
  }
}

TEST(Terminal, SerialLineEditor) {
  struct Case {
    std::string input;
    std::string expected;  // echo, then the line read in brackets
  } cases[] = {
      {"ab\bc\r", "ab\b \bc\r\n[ac]"},
      {"ab\x7f\r", "ab\b \b\r\n[a]"},
      {"\b\x7fx\r", "x\r\n[x]"},           // nothing to erase: nothing sent
      {"a\tb\xc8\n\x01\r", "ab\r\n[ab]"},  // TAB, 200, LF, ^A: not kept, no echo
      {"a\x1b[Ab\x1bOQ\r", "ab\r\n[ab]"},  // special keys are dropped
      {"\r", "\r\n[]"},
      {std::string(260, 'x') + "\byz\r",
       std::string(250, 'x') + "\b \by\r\n[" + std::string(249, 'x') + "y]"},
  };
  for (const Case& c : cases) {
    Outcome outcome = run(ChannelSetup{}, c.input, [] { termWrite("[", termReadLine(), "]"); });
    EXPECT_EQ(outcome.output, c.expected) << c.input;
    EXPECT_EQ(outcome.exitCode, 0);
  }
}

TEST(Terminal, SerialEnterAsCrLfLeavesTheLineFeed) {
  Outcome outcome = run(ChannelSetup{}, "ab\r\nq", [] {
    termWrite("[", termReadLine(), "]");
    uint8_t first = termReadKey();
    termWrite(first, ",", termReadKey());
  });
  EXPECT_EQ(outcome.output, "ab\r\n[ab]10,113");
}

TEST(Terminal, ConsoleLineReader) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"ab\x7f"
       "c\r",
       "ab\b \bc\r\n[ac]"},
      {"ab\bc\n", "ab\b \bc\r\n[ac]"},               // LF ends the line as well
      {"abc\x1bx\r", "abc\b \b\b \b\b \bx\r\n[x]"},  // Escape erases the whole line
      {"\x1b[Aq\x1b[21~\tz\xc8\r", "qz\r\n[qz]"},    // special keys, TAB, 200 dropped
      {"\b\r", "\r\n[]"},
      {std::string(130, 'y') + "\r", std::string(126, 'y') + "\r\n[" + std::string(126, 'y') + "]"},
  };
  for (const Case& c : cases) {
    ChannelSetup setup;
    setup.localMode = true;
    Outcome outcome = run(setup, c.input, [] { termWrite("[", termReadLine(), "]"); });
    EXPECT_EQ(outcome.output, c.expected) << c.input;
  }
}

TEST(Terminal, SpecialKeysArriveAsZeroAndCodeOnBothChannels) {
  for (bool localMode : {false, true}) {
    ChannelSetup setup;
    setup.localMode = localMode;
    Outcome outcome = run(setup, "\x1bOQ\x1b[6~\x1b[A\x1b", [] {
      for (int i = 0; i < 7; ++i) termWrite(termReadKey(), " ");
    });
    EXPECT_EQ(outcome.output, "0 188 0 209 0 200 27 ") << localMode;
  }
}

TEST(Terminal, KeyReadyNeverConsumesAKey) {
  ChannelSetup setup;
  setup.keepInputOpen = true;
  Child child = startChild(setup, "x\x1bOQ", [] {
    for (int i = 0; i < 3; ++i) {
      termWrite(termKeyReady() ? "ready " : "none ");
      termWrite(termReadKey(), " ");
    }
    termWrite(termKeyReady() ? "ready." : "none.");
  });
  std::string text = readUntil(child.output, ".");
  Outcome outcome = finish(child);
  EXPECT_EQ(text + outcome.output, "ready 120 ready 0 ready 188 none.");
  EXPECT_EQ(outcome.exitCode, 0);
}

// Output is collected: one write per wait for input, each echo on its own.
TEST(Terminal, OutputIsWrittenOncePerWait) {
  ChannelSetup setup;
  setup.packets = true;
  Outcome outcome = run(setup, "a", [] {
    termWrite("Name: ", 42, "?");
    termGotoXY(1, 2);
    termClearEol();
    termReadKey();
    termWriteLn("done");
  });
  EXPECT_EQ(outcome.writes, (std::vector<std::string>{"Name: 42?\x1b[2;1f\x1b[0K", "done\r\n"}));

  // The serial editor's echo goes out key by key, so the caller sees it,
  // even when the keys arrive together.
  outcome = run(setup, "ab\bc\r", [] { termWrite("[", termReadLine(), "]"); });
  EXPECT_EQ(outcome.writes, (std::vector<std::string>{"a", "b", "\b \b", "c", "\r\n[ac]"}));
}

TEST(Terminal, EndOfInputEndsTheProgramWithHangUpCode) {
  for (bool localMode : {false, true}) {
    ChannelSetup setup;
    setup.localMode = localMode;
    Outcome outcome = run(setup, "k", [] {
      termWrite("prompt");
      termReadKey();
      termReadKey();
      termWrite("never");
    });
    EXPECT_EQ(outcome.exitCode, ExitHangUp);
    EXPECT_EQ(outcome.output, "prompt");
  }
  // termKeyReady sees the end of input too.
  Outcome outcome = run(ChannelSetup{}, "", [] {
    while (!termKeyReady()) {
    }
    termWrite("never");
  });
  EXPECT_EQ(outcome.exitCode, ExitHangUp);
  EXPECT_EQ(outcome.output, "");
}

TEST(Terminal, WriteToADeadLineEndsWithHangUpCode) {
  ChannelSetup setup;
  setup.keepInputOpen = true;
  Child child = startChild(setup, "", [] {
    installSignalHandlers();
    termReadKey();
    termWrite("after the caller left");
    termFlush();
    termWrite("never");
  });
  close(child.output);
  child.output = -1;
  writeAll(child.input, "x");
  Outcome outcome = finish(child);
  EXPECT_EQ(outcome.exitCode, ExitHangUp);
  EXPECT_EQ(outcome.errors, "");
}

TEST(Terminal, SignalsEndAWait) {
  ChannelSetup setup;
  setup.keepInputOpen = true;
  Child child = startChild(setup, "", [] {
    installSignalHandlers();
    termWrite("waiting");
    termReadKey();
    termWrite("never");
  });
  EXPECT_EQ(readUntil(child.output, "waiting"), "waiting");
  kill(child.pid, SIGHUP);
  Outcome outcome = finish(child);
  EXPECT_EQ(outcome.exitCode, ExitHangUp);
  EXPECT_EQ(outcome.output, "");

  // A signal that came while the program was busy ends the next wait at once
  // (were it missed, the input's end would give the hang-up code instead).
  for (bool keyReady : {false, true}) {
    child = startChild(setup, "",
                       keyReady ? Body([] {
                         installSignalHandlers();
                         raise(SIGTERM);
                         termKeyReady();
                       })
                                : Body([] {
                                    installSignalHandlers();
                                    raise(SIGTERM);
                                    termReadKey();
                                  }));
    outcome = finish(child);
    EXPECT_EQ(outcome.exitCode, 128 + SIGTERM) << keyReady;
  }
}

TEST(Terminal, TimeLimitWarnsThenEndsTheWaitWithTheCallersEnd) {
  // Two seconds left: less than a minute, so the notice comes at once; a key
  // typed meanwhile is read as ever; the next wait ends at the limit, the
  // program's end of the call runs, and the exit code is 0.
  ChannelSetup setup;
  setup.keepInputOpen = true;
  Child child = startChild(setup, "", [] {
    termSetTimeLimit(2, [] { termWrite("|kept"); });
    termWrite("key ", termReadKey(), "|");
    termReadKey();
    termWrite("never");
  });
  const std::string warned = readUntil(child.output, "one minute left of this call");
  EXPECT_NE(warned.find("one minute left of this call"), std::string::npos) << warned;
  writeAll(child.input, "x");
  // The input stays open: the end must come from the limit, not a hang-up.
  const std::string untilEnd = readUntil(child.output, "|kept");
  Outcome outcome = finish(child);
  const std::string output = warned + untilEnd + outcome.output;
  EXPECT_EQ(outcome.exitCode, ExitOk);
  const std::size_t key = output.find("key 120|");
  const std::size_t ended = output.find("the time of this call is up - goodbye");
  ASSERT_NE(key, std::string::npos) << output;
  ASSERT_NE(ended, std::string::npos) << output;
  EXPECT_LT(key, ended);
  EXPECT_NE(output.find("|kept", ended), std::string::npos) << output;
  EXPECT_EQ(output.find("never"), std::string::npos) << output;
}

TEST(Terminal, PortChoice) {
  struct Case {
    int16_t port;
    const char* com1;
    int exitCode;
    std::string output;
  } cases[] = {
      {0, "/nonexistent/ttyS9", ExitFailure, ""},
      {0, "-", 0, "\x1b[0K"},  // "-" is standard input and output
      {0, nullptr, 0, "\x1b[0K"},
      {2, "/nonexistent/ttyS9", 0, "\x1b[0K"},  // a port with no variable
  };
  for (const Case& c : cases) {
    ChannelSetup setup;
    setup.port = c.port;
    setup.com1 = c.com1;
    Outcome outcome = run(setup, "", [] { termClearEol(); });
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.port << (c.com1 ? c.com1 : "");
    EXPECT_EQ(outcome.output, c.output);
    if (c.exitCode == ExitFailure) {
      EXPECT_NE(outcome.errors.find("/nonexistent/ttyS9"), std::string::npos) << outcome.errors;
      EXPECT_NE(outcome.errors.find("No such file or directory"), std::string::npos);
    }
  }
}

TEST(Terminal, EarlyWritesGoToTheProfileDefault) {
  ChannelSetup setup;
  setup.openChannel = false;
  Outcome outcome = run(setup, "", [] {
    termGotoXY(1, 2);
    termOpenChannel(!DefaultLocalMode, 0);
    termGotoXY(1, 3);
  });
  EXPECT_EQ(outcome.output, DoorProfile ? "\x1b[2;1f\x1b[3;1H" : "\x1b[2;1H\x1b[3;1f");
}

TEST(Terminal, ClosingTheChannelDropsUnreadKeysAndReopensTheDefault) {
  ChannelSetup setup;
  setup.localMode = !DefaultLocalMode;
  Outcome outcome = run(setup, "abc", [] {
    termWrite(termReadKey(), "|");
    termCloseChannel();
    termGotoXY(1, 1);
    termReadKey();  // "bc" were read with "a" and are gone: the input's end
  });
  EXPECT_EQ(outcome.output, DoorProfile ? "97|\x1b[1;1f" : "97|\x1b[1;1H");
  EXPECT_EQ(outcome.exitCode, ExitHangUp);
}

TEST(Terminal, StandardErrorAndChildDescriptor) {
  for (bool same : {false, true}) {
    ChannelSetup setup;
    setup.stderrIsOutput = same;
    Outcome outcome = run(
        setup, "", [] { termWrite(termStderrIsChannel() ? "same " : "other ", termChildFd()); });
    EXPECT_EQ(outcome.output, same ? "same -1" : "other -1");
  }
}

TEST(Terminal, SerialDeviceGetsRawLineDisciplineOnly) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios before = pty.modes();
  ChannelSetup setup;
  setup.com1 = pty.slaveName.c_str();
  Child child = startChild(setup, "", [] {
    int fd = termChildFd();
    termWrite(fd > 2 ? "device|" : "stdio|");
    writeModes(fd);
    uint8_t first = termReadKey();
    termWrite(first, ",", termReadKey(), "|");
    termSuspend();
    writeModes(fd);  // written after the resume, as the modes were meanwhile
    termResume();
    writeModes(fd);
    termWrite("end");
    termReadKey();
  });
  std::string text = readUntil(pty.master, "device|raw plain unprocessed|");
  writeAll(pty.master, "\x1bOQ");
  text += readUntil(pty.master, "end");
  EXPECT_EQ(text,
            "device|raw plain unprocessed|0,188|cooked translating processed|"
            "raw plain unprocessed|end");
  termios during = pty.modes();
  EXPECT_EQ(during.c_cflag, before.c_cflag);  // size, parity, modem lines untouched
  EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before));
  writeAll(pty.master, "x");
  Outcome outcome = finish(child);
  EXPECT_EQ(outcome.exitCode, 0);
  expectSameModes(pty.modes(), before);
}

TEST(Terminal, ConsoleOnATerminalIsRawAndRestoredByTheFatalPath) {
  struct Case {
    unsigned short columns, rows;
    std::string warning;
  } cases[] = {
      {70, 30,
       std::string(DeliverableName) + " needs a terminal of 80x" + std::to_string(ScreenRows) +
           "; this one is 70x30\r\n"},
      {80, static_cast<unsigned short>(ScreenRows - 1),
       std::string(DeliverableName) + " needs a terminal of 80x" + std::to_string(ScreenRows) +
           "; this one is 80x" + std::to_string(ScreenRows - 1) + "\r\n"},
      {80, static_cast<unsigned short>(ScreenRows), ""},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    winsize size{};
    size.ws_col = c.columns;
    size.ws_row = c.rows;
    ioctl(pty.slave, TIOCSWINSZ, &size);
    termios before = pty.modes();
    ChannelSetup setup;
    setup.localMode = true;
    setup.terminalFd = pty.slave;
    Child child = startChild(setup, "", [] {
      installSignalHandlers();
      writeModes(0);
      termWrite("end");
      termReadKey();
      fatalExit(ExitFailure, {"bye"});
    });
    // The notice waits for a key, so that the screens after it do not hide it.
    std::string text;
    if (!c.warning.empty()) {
      text = readUntil(pty.master, "press any key ");
      writeAll(pty.master, "k");
    }
    text += readUntil(pty.master, "end");
    EXPECT_EQ(text, c.warning + (c.warning.empty() ? "" : "press any key \r\n") +
                        "raw plain unprocessed|end");
    writeAll(pty.master, "x");
    EXPECT_NE(readUntil(pty.master, "bye").find("bye"), std::string::npos);
    Outcome outcome = finish(child);
    EXPECT_EQ(outcome.exitCode, ExitFailure);
    // The sysop's copy: standard error is elsewhere.
    EXPECT_EQ(outcome.errors, std::string(DeliverableName) + ": bye\n");
    expectSameModes(pty.modes(), before);
  }
}

// Content text gets its stand-ins and cut in cells; the program's own text
// goes out as it is.
TEST(Terminal, ContentTextNeverActs) {
  Outcome eightBit = run(ChannelSetup{}, "", [] {
    termWriteContent(
        "a\x1b[6n\x9b"
        "b\xe4");
    termWrite("|", termWriteContent("0123456789", 4), "|\x1b[m");
  });
  EXPECT_EQ(eightBit.output,
            "a?[6n?b\xe4"
            "0123|4|\x1b[m");
  Outcome utf8 = run(ChannelSetup{}, "", [] {
    termSetCharset(TermCharset::Utf8);
    termWrite(termWriteContent("\xe6\x97\xa5\xe6\x9c\xac\x07", 3), "|");
  });
  EXPECT_EQ(utf8.output,
            "\xe6\x97\xa5"
            "2|");
}

// On the serial channel telnet commands are never keys; in telnet mode the
// door offers its options, answers once, and doubles 255 on the way out.
TEST(Terminal, TelnetCommandsAreNoKeys) {
  Outcome plain = run(ChannelSetup{}, "\xff\xfb\x20q\xff\xfa\x18\x01\xff\xf0\xff\xffz", [] {
    for (int i = 0; i < 3; ++i) termWrite(termReadKey(), " ");
  });
  EXPECT_EQ(plain.output, "113 255 122 ");
  Outcome telnet = run(ChannelSetup{}, "\xff\xfd\x01\xff\xfd\x18q\r\0x"s, [] {
    termStartTelnet();
    termWrite("\xff");
    for (int i = 0; i < 3; ++i) termWrite(termReadKey(), " ");
  });
  EXPECT_EQ(telnet.output,
            "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xff\xff\xfc\x18"
            "113 13 120 ");
  ChannelSetup console;
  console.localMode = true;
  Outcome local = run(console, "\xff\xfb\x20", [] {
    termStartTelnet();
    termWrite(termKeyReady() ? "ready" : "none");
  });
  EXPECT_EQ(local.output, "ready");
}
