// The Terminal's channel driven in a child process (support/terminal_child.h):
// which channel opens, a dead line, raw modes and their restoring.
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <string>

#include "base/build_profile.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "support/terminal_child.h"

using namespace std::string_literals;
using namespace test_support::terminal_child;

// The child's one read is answered by "x" and no other read follows it, so the hang-up code has to
// come from the failed write, not from an end of input.
TEST(TerminalChannel, WriteToADeadLineEndsWithHangUpCode) {
  ChannelSetup setup;
  setup.keepInputOpen = true;
  Child child = startChild(setup, "", [] {
    installSignalHandlers();
    termReadKey();
    termWrite("after the caller left");
    termFlush();
    termWrite("never");
  });
  // The order matters: termReadKey holds the child until the "x" arrives, so closing the output
  // first makes sure that its write finds nobody reading.
  close(child.output);
  child.output = -1;
  writeAll(child.input, "x");
  Outcome outcome = finish(child);
  EXPECT_EQ(outcome.exitCode, ExitHangUp);
  EXPECT_EQ(outcome.errors, "");
}

TEST(TerminalChannel, PortChoice) {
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
  // The first and last cases share the missing path, but only port 0 fails on it; port 2 falls
  // back to standard input and output and ends with 0.
  for (const Case& c : cases) {
    ChannelSetup setup;
    setup.port = c.port;
    setup.com1 = c.com1;
    Outcome outcome = run(setup, "", [] { termClearEol(); });
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.port << (c.com1 ? c.com1 : "");
    EXPECT_EQ(outcome.output, c.output);
    if (c.exitCode == ExitFailure) {
      // The report must give both the device's path and the system's reason, so that the sysop can
      // tell which setting is wrong.
      EXPECT_NE(outcome.errors.find("/nonexistent/ttyS9"), std::string::npos) << outcome.errors;
      EXPECT_NE(outcome.errors.find("No such file or directory"), std::string::npos);
    }
  }
}

// The final letter tells the two channels apart, as each positions the cursor with its own
// sequence: column 1, row 2 becomes "2;1f" on the door's default and "2;1H" on the other
// profile's. The second move must show the other letter, which proves that the explicit open
// replaced the channel the first write had opened.
TEST(TerminalChannel, EarlyWritesGoToTheProfileDefault) {
  ChannelSetup setup;
  setup.openChannel = false;
  Outcome outcome = run(setup, "", [] {
    termGotoXY(1, 2);
    termOpenChannel(!DefaultLocalMode, 0);
    termGotoXY(1, 3);
  });
  EXPECT_EQ(outcome.output, DoorProfile ? "\x1b[2;1f\x1b[3;1H" : "\x1b[2;1H\x1b[3;1f");
}

TEST(TerminalChannel, ClosingTheChannelDropsUnreadKeysAndReopensTheDefault) {
  ChannelSetup setup;
  setup.localMode = !DefaultLocalMode;
  Outcome outcome = run(setup, "abc", [] {
    // A key is a number to termWrite, so "a" comes out as 97.
    termWrite(termReadKey(), "|");
    termCloseChannel();
    termGotoXY(1, 1);
    termReadKey();  // "bc" were read with "a" and are gone: the input's end
  });
  EXPECT_EQ(outcome.output, DoorProfile ? "97|\x1b[1;1f" : "97|\x1b[1;1H");
  // If "b" had survived the close, the last read would have returned it and the child would have
  // ended with 0.
  EXPECT_EQ(outcome.exitCode, ExitHangUp);
}

// No device is opened here, so termChildFd gives -1 whether or not standard error shares the
// output.
TEST(TerminalChannel, StandardErrorAndChildDescriptor) {
  for (bool same : {false, true}) {
    ChannelSetup setup;
    setup.stderrIsOutput = same;
    Outcome outcome = run(
        setup, "", [] { termWrite(termStderrIsChannel() ? "same " : "other ", termChildFd()); });
    EXPECT_EQ(outcome.output, same ? "same -1" : "other -1");
  }
}

TEST(TerminalChannel, SerialDeviceGetsRawLineDisciplineOnly) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios before = pty.modes();
  ChannelSetup setup;
  setup.com1 = pty.slaveName.c_str();
  Child child = startChild(setup, "", [] {
    // A descriptor above 2 shows that the device was opened for itself and standard input and
    // output were not taken.
    int fd = termChildFd();
    termWrite(fd > 2 ? "device|" : "stdio|");
    writeModes(fd);
    // One special key arrives as two reads, 0 and then its code, here 188. The first is kept in a
    // variable because C++ does not fix the order in which the arguments of one call are
    // evaluated.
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
  // Sent only after the mode report: a terminal still in canonical mode would hold these three
  // bytes back until a line end.
  writeAll(pty.master, "\x1bOQ");
  text += readUntil(pty.master, "end");
  EXPECT_EQ(text,
            "device|raw plain unprocessed|0,188|cooked translating processed|"
            "raw plain unprocessed|end");
  // The child has flushed "end" and now waits in its last termReadKey, so these are the modes in
  // force while it runs; the "x" below lets it finish and restore them.
  termios during = pty.modes();
  EXPECT_EQ(during.c_cflag, before.c_cflag);  // size, parity, modem lines untouched
  EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before));
  writeAll(pty.master, "x");
  Outcome outcome = finish(child);
  EXPECT_EQ(outcome.exitCode, 0);
  expectSameModes(pty.modes(), before);
}

TEST(TerminalChannel, ConsoleOnATerminalIsRawAndRestoredByTheFatalPath) {
  // A window of fewer than 25 rows gets the door's 24-row layout; one
  // smaller than 80x24 the notice as well.
  const std::string notice = std::string(DeliverableName) + " needs a terminal of 80x24";
  // Layout and notice are decided apart. 80x24 has fewer than 25 rows, so it gets the 24-row
  // layout, yet it is large enough to go without the notice; 70x30 keeps 25 rows but is too narrow
  // and gets it.
  struct Case {
    unsigned short columns, rows;
    std::string warning;
    int consoleLayoutRows;  ///< the layout vantrel-local chooses; the door's is 24
  } cases[] = {
      {70, 30, notice + "; this one is 70x30\r\n", 25},
      {80, 23, notice + "; this one is 80x23\r\n", 24},
      {79, 24, notice + "; this one is 79x24\r\n", 24},
      {80, 24, "", 24},
      {80, 25, "", 25},
      {80, 50, "", 25},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    winsize size{};
    size.ws_col = c.columns;
    size.ws_row = c.rows;
    // The size must be set before the child starts, because the console's size is looked at only
    // once, when the channel opens.
    ioctl(pty.slave, TIOCSWINSZ, &size);
    termios before = pty.modes();
    ChannelSetup setup;
    setup.localMode = true;
    setup.terminalFd = pty.slave;
    Child child = startChild(setup, "", [] {
      installSignalHandlers();
      writeModes(0);
      // The layout is reported through the terminal because it is chosen in the child's own
      // memory, where the test cannot read it.
      termWrite(termLayout().rows, " end");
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
    // The "k" is missing from the expected text because raw mode does not echo it; only the line
    // end written after the key follows the prompt.
    EXPECT_EQ(text, c.warning + (c.warning.empty() ? "" : "press any key \r\n") +
                        "raw plain unprocessed|" +
                        std::to_string(DoorProfile ? 24 : c.consoleLayoutRows) + " end")
        << c.columns << "x" << c.rows;
    // This key releases the child into fatalExit with raw modes still in force, so the comparison
    // of modes at the end tests the restoring done on that path.
    writeAll(pty.master, "x");
    EXPECT_NE(readUntil(pty.master, "bye").find("bye"), std::string::npos);
    Outcome outcome = finish(child);
    EXPECT_EQ(outcome.exitCode, ExitFailure);
    // The sysop's copy: standard error is elsewhere.
    EXPECT_EQ(outcome.errors, std::string(DeliverableName) + ": bye\n");
    expectSameModes(pty.modes(), before);
  }
}
