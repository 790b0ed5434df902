// The terminal channel as a caller meets it: the line's modes while the
// program runs and after it ends, a hang-up while it waits, and special keys
// that must never act as the letters of their sequences.
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "site.h"

using namespace e2e;

namespace {

struct Way {
  const char* name;
  bool door;
  Channel channel;
};

const Way Ways[] = {
    {"door on pipes", true, Channel::SerialPipe},
    {"door on a pty", true, Channel::SerialPty},
    {"door on VANTREL_COM1", true, Channel::SerialDevice},
    {"local console", false, Channel::Console},
};

Site oneArticleSite() {
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  site.addSimpleArticle("comp.misc", 1, "Hello");
  return site;
}

// Starts the program on the way's channel and waits until the selection
// screen waits for a key.
std::unique_ptr<Program> startAtSelection(const Site& site, const Way& way) {
  Launch how = profileLaunch(site, way.door);
  how.channel = way.channel;
  auto program = launch(how);
  EXPECT_TRUE(waitForScreen(*program, "through this group")) << way.name << program->output;
  return program;
}

long cpuMilliseconds(const Program& program) {
  const rusage& u = program.usage;
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

}  // namespace

// A caller who hangs up while the program waits ends it with 128 + SIGHUP;
// the wait before it blocks instead of spinning.
TEST(Terminal, HangUpAtAWaitEndsWith129WithoutSpinning) {
  Site site = oneArticleSite();
  for (const Way& way : Ways) {
    auto program = startAtSelection(site, way);
    pump(*program, 1000);
    closeInput(*program);
    EXPECT_EQ(waitExit(*program), 129) << way.name;
    // A busy wait would have used about the whole second.
    EXPECT_LT(cpuMilliseconds(*program), 500) << way.name;
  }
}

// On a serial line only the line discipline is made raw; the speed and
// character settings stay, and everything is put back at the end, whether
// the caller quits or the system stops the program.
TEST(Terminal, SerialLineIsRawWhileRunningAndRestoredAtTheEnd) {
  Site site = oneArticleSite();
  for (const Way& way : {Ways[1], Ways[2]}) {
    for (bool terminate : {false, true}) {
      auto program = startAtSelection(site, way);
      termios before = program->initialSettings;
      termios during = ptySettings(*program);
      EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << way.name;
      EXPECT_EQ(during.c_iflag & (ICRNL | INLCR | IGNCR | IXON), 0u) << way.name;
      EXPECT_EQ(during.c_oflag & OPOST, 0u) << way.name;
      EXPECT_EQ(during.c_cflag, before.c_cflag) << way.name;
      EXPECT_EQ(cfgetispeed(&during), cfgetispeed(&before)) << way.name;
      if (terminate)
        kill(program->pid, SIGTERM);
      else
        send(*program, "Q");
      EXPECT_EQ(waitExit(*program), terminate ? 128 + SIGTERM : 0) << way.name;
      EXPECT_TRUE(sameSettings(before, ptySettings(*program))) << way.name << terminate;
    }
  }
}

// F2 (ESC O Q) and PgDn (ESC [ 6 ~) carry a "Q", and Down's DOS scan code is
// "P": none of them may quit or jump. The program then still takes "a".
TEST(Terminal, SpecialKeysNeverActAsTheirLetters) {
  Site site = oneArticleSite();
  for (const Way& way : Ways) {
    auto program = startAtSelection(site, way);
    send(*program, "\x1bOQ\x1b[6~\x1b[B\x1bOP");
    send(*program, "a");
    bool lit = waitUntil(*program, [&] {
      return way.door ? cellReverse(*program, 1, 3) : cellBold(*program, 1, 3);
    });
    EXPECT_TRUE(lit) << way.name << screenText(*program);
    EXPECT_FALSE(program->exited) << way.name;
    send(*program, "Q");
    EXPECT_EQ(waitExit(*program), 0) << way.name;
  }
}

// A terminal's answers are strings full of letters: XTVERSION's DCS holds
// the "X" that marks the group read, OSC, APC, PM and SOS answers a "Q" or
// an "N", the device attributes a "?" and a "c". None of them may act; the
// program then still takes "a", and the join file is as a Q leaves it.
TEST(Terminal, TerminalAnswerStringsNeverActAsKeys) {
  for (const Way& way : Ways) {
    Site site = oneArticleSite();
    for (int n = 2; n <= 3; ++n) site.addSimpleArticle("comp.misc", n, "More " + std::to_string(n));
    auto program = startAtSelection(site, way);
    send(*program, "\x1bP>|XTerm(380)\x1b\\");
    // Device attributes, longer than a key's sequence: "?" is help, "c" a line.
    send(*program, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
    send(*program, "\x1b]11;rgb:ffff/ffff/ffff\x07\x1b_Quit\x1b\\\x1b^N\x1b\\\x1bXNQ\x1b\\");
    send(*program, "a");
    auto litRow = [&](int row) {
      return way.door ? cellReverse(*program, 1, row) : cellBold(*program, 1, row);
    };
    EXPECT_TRUE(waitUntil(*program, [&] { return litRow(3); })) << way.name << screenText(*program);
    EXPECT_FALSE(litRow(5)) << way.name << screenText(*program);
    EXPECT_FALSE(program->exited) << way.name;
    send(*program, "Q");
    EXPECT_EQ(waitExit(*program), 0) << way.name;
    EXPECT_EQ(site.joinText(), "comp.misc 0\r\n") << way.name;
  }
}

TEST(Terminal, SerialLineEditorAtTheNewGroupPrompt) {
  // The new-group prompt reads a line with the serial editor: the caller's
  // screen gets exactly the echo the editor sends.
  Site site = makeSite();
  site.setJoin({"comp.misc 0", "ac 0"});
  site.addSimpleArticle("comp.misc", 1, "Hello");
  site.addSimpleArticle("ac", 1, "In ac");
  auto program = startAtSelection(site, Ways[0]);
  send(*program, "G");
  ASSERT_TRUE(waitForOutput(*program, "New Group: "));
  std::size_t start = program->output.find("New Group: ") + 11;
  // 'a', 'b', BS, a TAB and byte 200 (neither stored nor echoed), an Up
  // arrow (a special key: types nothing), 'c', CR.
  send(*program, std::string("ab\b\t\xc8\x1b[Ac\r"));
  ASSERT_TRUE(waitForOutput(*program, "group found=ac")) << program->output;
  std::string echo =
      program->output.substr(start, program->output.find("group found=ac", start) - start);
  EXPECT_EQ(echo, "ab\b \bc\r\n");
  send(*program, "Q");
  EXPECT_EQ(waitExit(*program), 0);
}

TEST(Terminal, SerialLineEditorCapsTheLineAt250) {
  Site site = makeSite();
  std::string longName(250, 'x');
  site.setJoin({"comp.misc 0", longName + " 0"});
  site.addSimpleArticle("comp.misc", 1, "Hello");
  auto program = startAtSelection(site, Ways[0]);
  send(*program, "G");
  ASSERT_TRUE(waitForOutput(*program, "New Group: "));
  std::size_t start = program->output.find("New Group: ") + 11;
  // 260 letters: the last ten are swallowed; BS and CR still act, so the
  // name typed is 249 x's and one more x after the BS.
  send(*program, std::string(260, 'x') + "\bx\r");
  ASSERT_TRUE(waitForOutput(*program, "group found=" + longName))
      << program->output.substr(start, 400);
  std::string echo = program->output.substr(start, 250 + 3 + 1 + 2);
  EXPECT_EQ(echo, std::string(250, 'x') + "\b \bx\r\n");
  // That group has no articles and is the last one: the program ends by itself.
  EXPECT_EQ(waitExit(*program), 0);
}
