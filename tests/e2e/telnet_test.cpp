// The door on a TCP socket of its own, met by Debian's telnet client in a
// pseudo-terminal: telnet mode puts the client into character mode, and no
// telnet command of a client (nor one hidden in an article) acts as a key;
// on a socket the door speaks telnet unasked, and a hang-up keeps what was
// read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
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
const std::string GroupDir = Site::groupPath(Group);

int stepTimeoutMs() { return sanitizerBuild() ? 30000 : 15000; }

/// The door behind the listener, with the connection as its standard input
/// and output, as a sysop's inetd or socat would run it, with the extra
/// environment entries.
pid_t startDoorBehind(int listener, const Site& site, const std::string& stderrPath,
                      const std::vector<std::string>& extraEnv = {"VANTREL_TELNET=1"}) {
  auto onConnection = [](int connection) {
    dup2(connection, 0);
    dup2(connection, 1);
  };
  return e2e::startDoorBehind(listener, onConnection, stderrPath, site.root,
                              {doorBinary(), "-u", "alice"}, site.env(extraEnv));
}

/// Debian's telnet client on a pseudo-terminal, connected to a door that
/// runs with the extra environment; the door's pid and the client.
struct TelnetCall {
  pid_t door = -1;
  std::unique_ptr<Program> client;
};

TelnetCall callDoor(const Site& site, const std::vector<std::string>& extraEnv) {
  TelnetCall call;
  int port = 0;
  int listener = test_support::listenOnLoopback(port);
  if (listener < 0) return call;
  call.door = startDoorBehind(listener, site, site.path("door-stderr"), extraEnv);
  close(listener);
  call.client = launchTelnetClient(port);
  return call;
}

}  // namespace

TEST(Telnet, DebianClientReadsAGroupInCharacterMode) {
  VANTREL_NEEDS_TOOL(telnetClientMissing());
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  // The first article holds IAC WILL 0x20: sent as it is, the client would
  // answer IAC DONT 0x20.
  site.addArticle(Group, 1,
                  {"From: Bob <bob@example.org>", "Newsgroups: " + Group, "Subject: first",
                   "Date: Mon, 5 Jun 1995 12:00:00 GMT"},
                  "one \xff\xfb\x20 two\nend of first\n");
  site.addArticle(Group, 2,
                  {"From: Bob <bob@example.org>", "Newsgroups: " + Group, "Subject: second",
                   "Date: Tue, 6 Jun 1995 12:00:00 GMT"},
                  "end of second\n");
  TelnetCall call = callDoor(site, {"VANTREL_TELNET=1"});
  ASSERT_NE(call.client, nullptr);
  pid_t door = call.door;
  auto& program = call.client;
  Program& p = *program;
  ASSERT_TRUE(waitForScreen(p, "more on later screen(s)", stepTimeoutMs())) << screenText(p);
  // Single keys act at once, without Enter: the client is in character mode.
  send(p, "@ ");
  ASSERT_TRUE(waitForScreen(p, "end of first", stepTimeoutMs())) << screenText(p);
  pump(p, 500);
  // No Space came back from the client: the first article is still shown.
  EXPECT_TRUE(waitForScreen(p, "end of first", 100)) << screenText(p);
  EXPECT_FALSE(waitForScreen(p, "end of second", 100)) << screenText(p);
  send(p, "n");
  ASSERT_TRUE(waitForScreen(p, "end of second", stepTimeoutMs())) << screenText(p);
  send(p, "nQ");
  EXPECT_EQ(waitForChild(door, stepTimeoutMs()), 0) << site.read("door-stderr");
  waitExit(p, stepTimeoutMs());
  EXPECT_EQ(site.joinText(), Group + " 2\r\n");
  // The client kept no echo of its own: no typed key appears on its screen.
  EXPECT_EQ(p.output.find("@ "), std::string::npos);
}

TEST(Telnet, ClientOptionBytesNeverActAsKeys) {
  // Offers, requests and a subnegotiation whose option bytes are the keys
  // Space, Q, N and X, before and between the caller's own keys; on a plain
  // serial channel and in telnet mode.
  for (bool telnetMode : {false, true}) {
    SCOPED_TRACE(telnetMode ? "telnet mode" : "serial channel");
    Site site = makeSite();
    site.setJoin({Group + " 0"});
    site.addSimpleArticle(Group, 1, "only \xff one");
    Launch how = pipeLaunch(doorBinary(), {"-u", "alice"}, site.env());
    if (telnetMode) how.env.push_back("VANTREL_TELNET=1");
    how.cwd = site.root;
    auto program = launch(how);
    Program& p = *program;
    send(p, "\xff\xfb\x20\xff\xfd\x51\xff\xfc\x4e\xff\xfe\x58");
    ASSERT_TRUE(waitForScreen(p, "more on later screen(s)")) << p.output;
    send(p, "\xff\xfa\x18\x20\x51\x4e\xff\xf0\xff\xf1\xff\xfb\x20");
    pump(p, 300);
    // Still the selection page: nothing was selected, read or quit.
    EXPECT_FALSE(p.exited);
    EXPECT_FALSE(cellReverse(p, 3, 3)) << screenText(p);
    EXPECT_EQ(site.joinText(), Group + " 0\r\n");
    send(p, "Q");
    EXPECT_EQ(waitExit(p), 0);
    if (telnetMode) {
      // The opening, and a refusal of the options the client offered or
      // asked for.
      EXPECT_EQ(p.output.rfind("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03", 0), 0u);
      EXPECT_NE(p.output.find("\xff\xfe\x20"), std::string::npos);
      EXPECT_NE(p.output.find("\xff\xfc\x51"), std::string::npos);
      // A 255 of an article reaches the client as data, doubled.
      EXPECT_NE(p.output.find("only \xff\xff one"), std::string::npos);
    } else {
      EXPECT_NE(p.output.find("only \xff one"), std::string::npos);
      EXPECT_EQ(p.output.find("\xff\xff"), std::string::npos);
    }
  }
}

namespace {

/// A group of three one-screen articles, numbered as a real spool has them.
const std::string WindowsGroup = "comp.os.ms-windows.misc";

Site threeArticleSite() {
  Site site = makeSite();
  site.setJoin({WindowsGroup + " 0"});
  for (int n = 9801; n <= 9803; ++n)
    site.addArticle(WindowsGroup, n,
                    {"From: Bob <bob@example.org>", "Newsgroups: " + WindowsGroup,
                     "Subject: article " + std::to_string(n), "Date: Mon, 5 Jun 1995 12:00:00 GMT"},
                    "end of " + std::to_string(n) + "\n");
  return site;
}

}  // namespace

// A stock client that was put into line mode (its own "mode line" command)
// sends CR LF for one Enter. The door speaks telnet on a socket without
// being told, so the LF is no second key: the article waits for its key.
TEST(Telnet, OnASocketTheDoorSpeaksTelnetUnaskedAndCrLfIsOneEnter) {
  VANTREL_NEEDS_TOOL(telnetClientMissing());
  Site site = threeArticleSite();
  TelnetCall call = callDoor(site, {});
  ASSERT_NE(call.client, nullptr);
  Program& p = *call.client;
  ASSERT_TRUE(waitForScreen(p, "more on later screen(s)", stepTimeoutMs())) << screenText(p);
  // The door asked for character mode unasked.
  send(p, "\x1d");
  ASSERT_TRUE(waitForScreen(p, "telnet>", stepTimeoutMs())) << screenText(p);
  send(p, "mode line\r");
  pump(p, 500);
  // One line: the letter selects the first article, its Enter starts the reading.
  send(p, "a\r");
  ASSERT_TRUE(waitForScreen(p, "end of 9801", stepTimeoutMs())) << screenText(p);
  pump(p, 500);
  EXPECT_TRUE(waitForScreen(p, "end of 9801", 100)) << screenText(p);
  EXPECT_EQ(waitpid(call.door, nullptr, WNOHANG), 0)
      << "the door ended: " << site.read("door-stderr");
  // The article's key, then Q, each a line of its own.
  send(p, "\r");
  pump(p, 300);
  send(p, "Q\r");
  EXPECT_EQ(waitForChild(call.door, stepTimeoutMs()), 0) << site.read("door-stderr");
  waitExit(p, stepTimeoutMs());
  EXPECT_EQ(site.joinText(), WindowsGroup + " 9801\r\n") << site.read("door-stderr");
}

// The caller hangs up while the first article is shown: the join file holds
// its number, as leaving the group with N would have written, and not the
// numbers of the articles never shown. The client is killed, or the door
// gets SIGTERM or SIGHUP.
TEST(Telnet, AHangUpWhileAnArticleIsShownKeepsItRead) {
  VANTREL_NEEDS_TOOL(telnetClientMissing());
  struct Case {
    const char* name;
    int doorSignal;  ///< 0: the client is killed, which closes the connection
    int code;
  } cases[] = {
      {"client killed", 0, 129}, {"SIGTERM", SIGTERM, 128 + SIGTERM}, {"SIGHUP", SIGHUP, 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site site = threeArticleSite();
    TelnetCall call = callDoor(site, {});
    ASSERT_NE(call.client, nullptr);
    Program& p = *call.client;
    ASSERT_TRUE(waitForScreen(p, "more on later screen(s)", stepTimeoutMs())) << screenText(p);
    send(p, "@ ");
    ASSERT_TRUE(waitForScreen(p, "end of 9801", stepTimeoutMs())) << screenText(p);
    if (c.doorSignal == 0)
      kill(p.pid, SIGKILL);
    else
      kill(call.door, c.doorSignal);
    EXPECT_EQ(waitForChild(call.door, stepTimeoutMs()), c.code) << site.read("door-stderr");
    collectExit(p, stepTimeoutMs());
    exitCodeOf(p);  // the client ends one way or another once the door is gone
    EXPECT_EQ(site.joinText(), WindowsGroup + " 9801\r\n") << site.read("door-stderr");
  }
}
