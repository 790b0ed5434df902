// The Terminal's output driven in a child process (support/terminal_child.h):
// the bytes of each channel, one write per wait, content text.
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/build_profile.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "support/terminal_child.h"

using namespace std::string_literals;
using namespace test_support::terminal_child;

TEST(TerminalOutput, OutputBytesOnEachChannel) {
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
      {true, [] { termGotoXY(81, 1), termGotoXY(0, 1), termGotoXY(1, ProgramLayout.rows + 1); },
       ""},
      {true, [] { termGotoXY(80, ProgramLayout.rows); },
       "\x1b[" + std::to_string(ProgramLayout.rows) + ";80H"},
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

// Output is collected: one write per wait for input, each echo on its own.
TEST(TerminalOutput, OutputIsWrittenOncePerWait) {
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

// Content text gets its stand-ins and cut in cells; the program's own text
// goes out as it is.
TEST(TerminalOutput, ContentTextNeverActs) {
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
