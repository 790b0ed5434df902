// The Terminal's input driven in a child process (support/terminal_child.h):
// the line editors, keys, the end of input, signals at a wait, telnet.
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "base/build_profile.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "support/terminal_child.h"

using namespace std::string_literals;
using namespace test_support::terminal_child;

TEST(TerminalInput, SerialLineEditor) {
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

TEST(TerminalInput, SerialEnterAsCrLfLeavesTheLineFeed) {
  Outcome outcome = run(ChannelSetup{}, "ab\r\nq", [] {
    termWrite("[", termReadLine(), "]");
    uint8_t first = termReadKey();
    termWrite(first, ",", termReadKey());
  });
  EXPECT_EQ(outcome.output, "ab\r\n[ab]10,113");
}

TEST(TerminalInput, ConsoleLineReader) {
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

TEST(TerminalInput, SpecialKeysArriveAsZeroAndCodeOnBothChannels) {
  for (bool localMode : {false, true}) {
    ChannelSetup setup;
    setup.localMode = localMode;
    Outcome outcome = run(setup, "\x1bOQ\x1b[6~\x1b[A\x1b", [] {
      for (int i = 0; i < 7; ++i) termWrite(termReadKey(), " ");
    });
    EXPECT_EQ(outcome.output, "0 188 0 209 0 200 27 ") << localMode;
  }
}

TEST(TerminalInput, KeyReadyNeverConsumesAKey) {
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

TEST(TerminalInput, EndOfInputEndsTheProgramWithHangUpCode) {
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

TEST(TerminalInput, SignalsEndAWait) {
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

TEST(TerminalInput, TimeLimitWarnsThenEndsTheWaitWithTheCallersEnd) {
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

// On the serial channel telnet commands are never keys; in telnet mode the
// door offers its options, answers once, and doubles 255 on the way out.
TEST(TerminalInput, TelnetCommandsAreNoKeys) {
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
