// The start-up as a user meets it: the command line, its warnings and errors,
// the channel each profile talks on, and the terminal left as it was found.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "site.h"

using namespace e2e;

namespace {

const std::vector<std::string> UsageLines = {
    "usage: vantrel [options]",
    "  -u --user username",
    "  -n --newsgroup newsgroup (jumps directly to that newsgroup)",
    "  -p --port port (uses that fossil port)",
    "  -f --fullname Full_Name (underscores will become spaces)",
    "  -e --editor d:/path/editor.exe (uses this editor)",
    "  -o --options !_w:\\user\\%A (editor non-filename options)",
    "  -s --forumset usenet (uses this forum set)",
    "  -t --trusted (allows dialin users to edit articles)",
    "  -D --dropfile /path/door32.sys (the caller as the board's drop file names it)",
    "  -h --help (shows this text)",
};

std::unique_ptr<Program> runDoor(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env) {
  return launch(pipeLaunch(doorBinary(), args, env));
}

}  // namespace

TEST(Startup, DoorWithoutUserWritesTheUsageTextWithCrLf) {
  auto program = runDoor({}, {});
  ASSERT_EQ(waitExit(*program), 1);
  std::string expected;
  for (const auto& line : UsageLines) expected += line + "\r\n";
  EXPECT_EQ(program->output, expected);
}

TEST(Startup, HelpWritesTheUsageTextAndEndsWithZero) {
  // Asked for, the usage text is no failure: nothing for the sysop's log.
  for (const std::string& binary : {doorBinary(), localBinary()}) {
    for (const char* word : {"--help", "-h"}) {
      auto program = launch(pipeLaunch(binary, {word}, {}));
      ASSERT_EQ(waitExit(*program), 0) << binary << " " << word;
      std::string expected;
      for (const auto& line : UsageLines) expected += line + "\r\n";
      if (binary == localBinary()) expected.replace(7, 7, "vantrel-local");
      EXPECT_EQ(program->output, expected) << binary << " " << word;
      EXPECT_EQ(stderrText(*program), "") << binary << " " << word;
    }
  }
}

TEST(Startup, StrayWordWarnsAndBecomesTheUser) {
  Site site = makeSite();
  site.setStatic("mailer: uucp-spool\r\n");  // no warning of mail that only waits
  auto program = runDoor({"alice"}, site.env());
  ASSERT_TRUE(waitForOutput(*program, "user: "));
  leaveGroupMenu(*program);  // nothing new: the group menu is offered
  closeInput(*program);
  EXPECT_EQ(waitExit(*program), 0);  // the join file is empty: nothing to read
  auto lines = outputLines(*program);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "warning: obsolete usage of username");
  EXPECT_EQ(lines[1], "use -u or --user instead");
  EXPECT_NE(program->output.find("user: alice\r\n"), std::string::npos);
  // The sysop's log (standard error is a file here) has the warning once.
  EXPECT_EQ(stderrText(*program),
            "vantrel: warning: obsolete usage of username\nvantrel: use -u or --user instead\n");
}

TEST(Startup, OptionArgumentIsNeverAnOption) {
  Site site = makeSite();
  auto program = runDoor({"-u", "-t", "-f", "Dash_T"}, site.env());
  EXPECT_EQ(waitExit(*program), 1);
  // "-t" is the user name here, so its join file is looked for.
  EXPECT_NE(program->output.find("join file c:\\user\\-t\\join not found.\r\n"), std::string::npos)
      << program->output;
}

TEST(Startup, BadPortNumbersGiveThePortError) {
  for (const char* port : {"2", "-1"}) {
    auto program = runDoor({"-u", "alice", "-p", port}, {});
    EXPECT_EQ(waitExit(*program), 1) << port;
    EXPECT_EQ(program->output,
              "error: -p or --port specified without valid port number\r\n"
              "  valid numbers are 0 (COM1) and 1 (COM2)\r\n")
        << port;
  }
}

TEST(Startup, TrustAndPortFollowTheLastOption) {
  // -p 1 talks on VANTREL_COM2 and is not trusted unless -t comes after it;
  // an untrusted caller with an editor that cannot be confined makes start-up
  // warn the sysop on standard error.
  Site site = makeSite();
  struct Case {
    std::vector<std::string> args;
    bool trusted;
  };
  for (const Case& c : {Case{{"-u", "alice", "-t", "-p", "1", "-e", "/bin/cat"}, false},
                        Case{{"-u", "alice", "-p", "1", "-t", "-e", "/bin/cat"}, true}}) {
    Launch how;
    how.binary = doorBinary();
    how.args = c.args;
    how.env = site.env();
    how.channel = Channel::SerialDevice;
    how.deviceVariable = "VANTREL_COM2";
    auto program = launch(how);
    ASSERT_TRUE(waitForOutput(*program, "user: alice\r\n")) << program->output;
    leaveGroupMenu(*program);  // an empty join file: the group menu is offered
    EXPECT_EQ(waitExit(*program), 0);
    bool warned = stderrText(*program).find("confine") != std::string::npos;
    EXPECT_EQ(warned, !c.trusted) << stderrText(*program);
  }
}

TEST(Startup, SerialDeviceFromTheEnvironment) {
  Site site = makeSite();
  Launch how;
  how.binary = doorBinary();
  how.args = {"-u", "alice"};
  how.env = site.env();
  how.channel = Channel::SerialDevice;
  auto program = launch(how);
  ASSERT_TRUE(waitForOutput(*program, "user: alice\r\n")) << program->output;
  EXPECT_NE(program->output.find("forum set: usenet\r\n"), std::string::npos);
  leaveGroupMenu(*program);  // nothing new: the group menu is offered
  EXPECT_EQ(waitExit(*program), 0);
}

TEST(Startup, PortDeviceThatCannotBeOpenedEndsWithExitOne) {
  Site site = makeSite();
  auto program = runDoor({"-u", "alice"}, site.env({"VANTREL_COM1=/nonexistent/tty"}));
  EXPECT_EQ(waitExit(*program), 1);
  EXPECT_NE(stderrText(*program).find("/nonexistent/tty"), std::string::npos)
      << stderrText(*program);
}

TEST(Startup, UnsafeUserNamesAreRefused) {
  Site site = makeSite();
  for (std::string name :
       std::vector<std::string>{"../bob", "a\\b", "c:x", "a b", "..", ".", "a\tb"}) {
    auto program = runDoor({"-u", name}, site.env());
    EXPECT_EQ(waitExit(*program), 1) << name;
    EXPECT_EQ(program->output.find("user: "), std::string::npos) << name;
    EXPECT_NE(program->output.find("cannot be used"), std::string::npos) << name << program->output;
  }
}

TEST(Startup, LocalProfileWithUserAloneUsesTheConsole) {
  Site site = makeSite();
  Launch how;
  how.binary = localBinary();
  how.args = {"alice"};
  how.env = site.env();
  how.channel = Channel::Console;
  auto program = launch(how);
  leaveGroupMenu(*program);  // nothing new: the group menu is offered
  EXPECT_EQ(waitExit(*program), 0);
  std::string screen = screenText(*program);
  EXPECT_NE(screen.find("warning: obsolete usage of username"), std::string::npos) << screen;
  EXPECT_NE(screen.find("user: alice"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("error: -p"), std::string::npos);
}

TEST(Startup, ConsoleSettingsAreRestoredOnEveryWayOut) {
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  site.addSimpleArticle("comp.misc", 1, "Hello");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool terminate;
    int code;
  };
  const Case cases[] = {
      {"normal end", {"-u", "alice"}, false, 0},
      {"exit 1", {"-u", "nobody"}, false, 1},
      {"SIGTERM while waiting", {"-u", "alice"}, true, 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    Launch how;
    how.binary = localBinary();
    how.args = c.args;
    how.env = site.env();
    auto program = launch(how);
    termios before = program->initialSettings;
    if (c.terminate) {
      // The selection screen waits for a key: end it from outside.
      ASSERT_TRUE(waitForScreen(*program, "through this group")) << c.name << screenText(*program);
      kill(program->pid, SIGTERM);
    } else {
      send(*program, "Q");
    }
    EXPECT_EQ(waitExit(*program), c.code) << c.name;
    EXPECT_TRUE(sameSettings(before, ptySettings(*program))) << c.name;
  }
}
