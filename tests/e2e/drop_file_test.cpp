// A board's drop file as the door meets it: DOOR32.SYS naming a telnet
// socket the door inherits, met by the Debian telnet client, the call
// ended when its time is up; and the drop files the door refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "callers.h"
#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/fake_nntp_server.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

const std::string Group = "comp.misc";

int stepTimeoutMs() { return sanitizerBuild() ? 30000 : 15000; }

/// DOOR32.SYS lines: comm type, handle, baud, board, record, real name,
/// alias, security, minutes left, emulation, node; CR LF ends.
std::string door32(int commType, int handle, int minutes, int emulation = 1) {
  return joinLines(
      {std::to_string(commType), std::to_string(handle), "38400", "Test BBS", "1", "Alice Smith",
       "Alice", "100", std::to_string(minutes), std::to_string(emulation), "2"},
      "\r\n");
}

/// The board behind the listener: a child that takes one connection, writes
/// DOOR32.SYS naming it (comm type 2, its descriptor) and starts the door
/// with -D and nothing else of the caller: standard input and output are
/// /dev/null, standard error the file named, as a board's node would.
pid_t startBoardBehind(int listener, const Site& site, int minutes) {
  auto onConnection = [&site, minutes](int connection) {
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 1);
    site.write("node2/door32.sys", door32(2, connection, minutes));
  };
  return startDoorBehind(listener, onConnection, site.path("door-stderr"), site.root,
                         {doorBinary(), "-D", "node2/door32.sys", "-e", site.path("bin/edit.sh")},
                         site.env());
}

}  // namespace

TEST(DropFile, TelnetCallerOnTheHandedSocketReadsRepliesAndIsEndedWhenTimeIsUp) {
  VANTREL_NEEDS_TOOL(telnetClientMissing());
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  site.addSimpleArticle(Group, 1, "first", "Bob Jones <bob@far.example.com>");
  site.addSimpleArticle(Group, 2, "second", "Bob Jones <bob@far.example.com>");
  writeScript(site, "bin/edit.sh", "for f; do last=\"$f\"; done\necho 'my answer' >> \"$last\"\n");
  int port = 0;
  int listener = test_support::listenOnLoopback(port);
  ASSERT_GE(listener, 0);
  // One minute: the notice comes at once, the end a minute later.
  pid_t board = startBoardBehind(listener, site, 1);
  close(listener);

  auto program = launchTelnetClient(port);
  Program& p = *program;
  ASSERT_TRUE(waitForScreen(p, "more on later screen(s)", stepTimeoutMs()))
      << screenText(p) << site.read("door-stderr");
  EXPECT_TRUE(waitForScreen(p, "one minute left of this call", stepTimeoutMs())) << screenText(p);
  // The user is the drop file's alias; single keys act: character mode.
  send(p, "@ ");
  ASSERT_TRUE(waitForScreen(p, "Body text.", stepTimeoutMs())) << screenText(p);
  send(p, "r");
  ASSERT_TRUE(waitForScreen(p, "Reply-To:", stepTimeoutMs())) << screenText(p);
  send(p, "\r");
  ASSERT_TRUE(waitForOutput(p, SendQuestion, stepTimeoutMs())) << screenText(p);
  send(p, "s");
  ASSERT_TRUE(waitForScreen(p, "press any key", stepTimeoutMs())) << screenText(p);
  send(p, " ");
  ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, 1).rfind("From: ", 0) == 0; }))
      << screenText(p);
  // Article 1 was read and left; the caller reads article 2 when the time
  // is up, which ends the call within the group.
  send(p, "n");
  ASSERT_TRUE(waitForScreen(p, "Subject: second", stepTimeoutMs())) << screenText(p);
  EXPECT_EQ(waitForChild(board, 90000), 0) << site.read("door-stderr");
  EXPECT_TRUE(waitForScreen(p, "the time of this call is up", stepTimeoutMs())) << screenText(p);
  waitExit(p, stepTimeoutMs());
  // Article 2's first screen was shown before the time ran out: it counts as read.
  EXPECT_EQ(site.joinText(), Group + " 2\r\n");
  const std::string reply = site.read("tmp/alice.mai");
  EXPECT_NE(reply.find("To: bob@far.example.com (Bob Jones)"), std::string::npos) << reply;
  EXPECT_NE(reply.find("my answer"), std::string::npos) << reply;
  EXPECT_TRUE(site.exists("spool/hub/0041.XQT")) << "the reply was not queued";
}

TEST(DropFile, BadDropFilesEndWithAClearErrorAndExitOne) {
  struct Case {
    const char* what;
    std::string file;  ///< the drop file's text; empty: none written
    const char* path;  ///< as given to -D
    std::string message;
  } cases[] = {
      {"missing", "", "nothere.sys",
       "drop file nothere.sys cannot be read: No such file or directory"},
      {"short DOOR32.SYS", "2\r\n7\r\n", "door32.sys",
       "drop file door32.sys: DOOR32.SYS has 2 lines, 11 needed"},
      {"ASCII terminal", door32(2, 7, 30, 0), "door32.sys",
       "drop file door32.sys: the caller's terminal shows no ANSI: vantrel's screens need an "
       "ANSI terminal"},
      {"no time left", door32(0, 0, 0), "door32.sys",
       "drop file door32.sys: the drop file leaves this caller no time"},
      {"comm type 5", door32(5, 7, 30), "door32.sys",
       "drop file door32.sys: line 1 (comm type) is 5: 0 local, 1 serial or 2 telnet expected"},
      {"socket not open", door32(2, 47, 30), "door32.sys",
       "cannot use the caller's line, descriptor 47 of the drop file: Bad file descriptor"},
      {"short DOOR.SYS", "COM1:\r\n38400\r\n", "door.sys",
       "drop file door.sys: DOOR.SYS has 2 lines, at least 20 needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Site site = makeSite();
    if (!c.file.empty()) site.write(c.path, c.file);
    Launch how = pipeLaunch(doorBinary(), {"-D", c.path}, site.env());
    how.cwd = site.root;
    Finished run = runToEnd(how);
    EXPECT_EQ(run.code(), 1) << run.output;
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
  }
  // The environment's form names the file as -D does.
  Site site = makeSite();
  site.write("door32.sys", "2\r\n");
  Launch how = pipeLaunch(doorBinary(), {}, site.env({"DROPFILE=door32.sys"}));
  how.cwd = site.root;
  Finished run = runToEnd(how);
  EXPECT_EQ(run.code(), 1);
  EXPECT_TRUE(hasLine(run, "drop file door32.sys: DOOR32.SYS has 1 lines, 11 needed"))
      << run.output;
}

TEST(DropFile, DoorSysOfTheConsoleNamesTheCallerByTheAlias) {
  // The long form: the alias on line 36 is the user; its real name would be
  // alice_smith, which has no home.
  std::vector<std::string> lines(52, "X");
  lines[0] = "COM0:";
  lines[3] = "1";
  lines[9] = "Alice Smith";
  lines[18] = "30";
  lines[19] = "GR";
  lines[35] = "Alice";
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  site.addSimpleArticle(Group, 1, "for the sysop");
  site.write("DOOR.SYS", joinLines(lines, "\r\n"));
  Launch how = pipeLaunch(doorBinary(), {"-D", "DOOR.SYS"}, site.env());
  how.cwd = site.root;
  Finished run = runToEnd(how);
  EXPECT_EQ(run.code(), 0) << run.stderrText;
  EXPECT_TRUE(hasLine(run, "user: alice")) << run.output;
  EXPECT_NE(run.output.find("for the sysop"), std::string::npos) << run.output;
}
