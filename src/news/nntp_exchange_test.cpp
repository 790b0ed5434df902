// The requests a session sends in one write and the replies it then reads
// in order: CAPABILITIES with the connection, the first overview window with
// GROUP, and the replies passed over to stay in step when one of them fails.
#include "news/nntp_exchange.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "news/nntp_session.h"
#include "support/fake_nntp_server.h"

namespace {

using test_support::FakeNntpServer;

const std::string Greeting = "200 fake server ready\r\n";
const std::string Capabilities = "101 list\r\nVERSION 2\r\nREADER\r\nOVER\r\n.\r\n";

NntpSettings settingsFor(int port, const std::string& user = "") {
  NntpSettings settings;
  settings.address.host = "127.0.0.1";
  settings.address.port = std::to_string(port);
  settings.link.timeoutMs = 3000;
  settings.user = user;
  settings.password = user.empty() ? "" : "pw";
  return settings;
}

std::string overLine(int number) {
  return std::to_string(number) + "\tSubject " + std::to_string(number) + "\ta@b\tdate\t<" +
         std::to_string(number) + "@b>\t\t300\t3\r\n";
}

std::string overBlock(int low, int high) {
  std::string block = "224 follows\r\n";
  for (int n = low; n <= high; ++n) block += overLine(n);
  return block + ".\r\n";
}

}  // namespace

// A server that sends its greeting only once it has read a command, and
// answers CAPABILITIES and GROUP only once GROUP and OVER have come too: a
// client that waited for each reply before its next request would hang
// here until its timeout.
TEST(NntpExchange, CapabilitiesGoWithTheConnectionAndTheFirstOverviewWithGroup) {
  int port = 0;
  const pid_t child = test_support::startServerChild(port, [](int listener) {
    const int fd = ::accept(listener, nullptr, nullptr);
    std::string pending, line, second;
    if (!test_support::readCommand(fd, pending, line) || line != "CAPABILITIES") return;
    test_support::sendAll(fd, Greeting);
    if (!test_support::readCommand(fd, pending, line) || line != "GROUP misc.test") return;
    if (!test_support::readCommand(fd, pending, second) || second != "OVER 1-200") return;
    test_support::sendAll(fd, Capabilities + "211 3 1 3 misc.test\r\n" + overBlock(1, 4));
    while (test_support::readCommand(fd, pending, line)) {
    }
  });
  NntpSession session;
  ASSERT_TRUE(nntpConnect(session, settingsFor(port))) << session.problem;
  GroupRange range;
  std::vector<OverviewEntry> entries;
  bool read = false;
  ASSERT_EQ(nntpGroupWithOverview(session, "misc.test", range, 1, 200, entries, read),
            NntpResult::Ok)
      << session.problem;
  EXPECT_TRUE(read);
  EXPECT_EQ(range.high, 3);
  // Article 4 came after GROUP's reply: it is left out, as a request made
  // after the range was known would have left it.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.back().number, 3);
  linkClose(session.link);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(NntpExchange, AFailedHalfOfThePairLeavesTheSessionInStep) {
  struct Case {
    const char* name;
    std::vector<std::string> replies;  ///< to GROUP and OVER (and what follows)
    std::string user;
    std::size_t entries;  ///< overview entries taken
    NntpResult result;
    bool read;                          ///< the overview was taken
    std::vector<std::string> commands;  ///< after CAPABILITIES, up to the next GROUP
  };
  const Case cases[] = {
      {"no such group",
       {"411 no such group\r\n", "412 no group selected\r\n"},
       "",
       0,
       NntpResult::Missing,
       false,
       {"GROUP misc.test", "OVER 1-200"}},
      {"OVER unknown: XOVER next time",
       {"211 3 1 3 misc.test\r\n", "500 what is OVER\r\n"},
       "",
       0,
       NntpResult::Ok,
       false,
       {"GROUP misc.test", "OVER 1-200"}},
      {"OVER refused",
       {"211 3 1 3 misc.test\r\n", "503 overview not kept\r\n"},
       "",
       0,
       NntpResult::Ok,
       false,
       {"GROUP misc.test", "OVER 1-200"}},
      {"a login first: then GROUP alone",
       {"480 login first\r\n", "480 login first\r\n", "381 more\r\n", "281 ok\r\n",
        "211 3 1 3 misc.test\r\n"},
       "alice",
       0,
       NntpResult::Ok,
       false,
       {"GROUP misc.test", "OVER 1-200", "AUTHINFO USER alice", "AUTHINFO PASS pw",
        "GROUP misc.test"}},
      {"an empty range",
       {"211 0 4 3 misc.test\r\n", "423 no articles\r\n"},
       "",
       0,
       NntpResult::Ok,
       true,
       {"GROUP misc.test", "OVER 1-200"}},
      {"reader mode wanted: the pair passed over, then asked again",
       {"502 transit only\r\n", "502 transit only\r\n", "200 reader mode\r\n",
        "211 3 1 3 misc.test\r\n", overBlock(1, 3)},
       "",
       3,
       NntpResult::Ok,
       true,
       {"GROUP misc.test", "OVER 1-200", "MODE READER", "GROUP misc.test", "OVER 1-200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeNntpServer server;
    const bool modeReader = std::string(c.name).starts_with("reader mode");
    std::vector<std::string> script = {
        Greeting, modeReader ? "101 list\r\nVERSION 2\r\nMODE-READER\r\n.\r\n" : Capabilities};
    if (!c.user.empty()) script = {Greeting, Capabilities, "381 more\r\n", "281 ok\r\n"};
    script.insert(script.end(), c.replies.begin(), c.replies.end());
    script.push_back("211 9 1 9 other.test\r\n");
    test_support::startFakeNntpServer(server, {script});
    NntpSession session;
    ASSERT_TRUE(nntpConnect(session, settingsFor(server.port, c.user))) << session.problem;
    GroupRange range;
    std::vector<OverviewEntry> entries;
    bool read = true;
    EXPECT_EQ(nntpGroupWithOverview(session, "misc.test", range, 1, 200, entries, read), c.result)
        << session.problem;
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(entries.size(), c.entries);
    // The next request gets its own reply: nothing of the pair is left unread.
    ASSERT_EQ(nntpGroup(session, "other.test", range), NntpResult::Ok) << session.problem;
    EXPECT_EQ(range.high, 9);
    linkClose(session.link);
    test_support::stopFakeNntpServer(server);
    std::vector<std::string> expected = {"CAPABILITIES"};
    if (!c.user.empty())
      expected.insert(expected.end(), {"AUTHINFO USER alice", "AUTHINFO PASS pw"});
    expected.insert(expected.end(), c.commands.begin(), c.commands.end());
    expected.insert(expected.end(), {"GROUP other.test", "--"});
    EXPECT_EQ(test_support::fakeServerCommands(server), expected);
    EXPECT_EQ(session.useXover, std::string(c.name).starts_with("OVER unknown"));
  }
}

// Every wait on the server ends: at the reply's deadline, at the link's
// stop question, and at once where nobody answers the connect.
TEST(NntpExchange, ASilentServerTimesOut) {
  FakeNntpServer server;
  test_support::startFakeNntpServer(server, {{Greeting, Capabilities, test_support::GoSilent}});
  NntpSession session;
  NntpSettings settings = settingsFor(server.port);
  settings.link.timeoutMs = 300;
  ASSERT_TRUE(nntpConnect(session, settings));
  GroupRange range;
  EXPECT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Failed);
  EXPECT_NE(session.problem.find("no answer within"), std::string::npos) << session.problem;
  // A server that did not answer in time is not asked again.
  EXPECT_FALSE(session.lost);
}

TEST(NntpExchange, AnUnreachableServerFails) {
  NntpSession session;
  NntpSettings settings;
  settings.address.host = "127.0.0.1";
  settings.address.port = std::to_string(test_support::freeLoopbackPort());
  EXPECT_FALSE(nntpConnect(session, settings));
  EXPECT_NE(session.problem.find("Connection refused"), std::string::npos) << session.problem;
  settings.address.host = "no-such-host.invalid";
  EXPECT_FALSE(nntpConnect(session, settings));
  EXPECT_NE(session.problem.find("looking up"), std::string::npos) << session.problem;
}

static bool stopAlways() { return true; }

TEST(NntpExchange, AWaitEndsAtTheStopQuestionAndAtTheReplysDeadline) {
  FakeNntpServer server;
  test_support::startFakeNntpServer(server, {{Greeting, Capabilities, test_support::GoSilent},
                                             {Greeting, Capabilities, test_support::GoSilent}});
  NntpSettings settings = settingsFor(server.port);
  settings.link.timeoutMs = 400;
  NntpSession session;
  ASSERT_TRUE(nntpConnect(session, settings));
  GroupRange range;
  settings.link.stopWanted = stopAlways;
  session.link.stopWanted = stopAlways;
  EXPECT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Failed);
  EXPECT_TRUE(session.stopped);
  EXPECT_FALSE(session.lost);
  EXPECT_EQ(session.link.fd, -1);
}
