// A hostile news server against the built door: every fault it can make (an
// endless line or block, a drip, a lying range, a huge article, an echoed
// password, dropped articles, silence) ends the run or lets it go on within
// nntptimeout and a second, in bounded memory, with the join file as it
// was; SIGHUP, SIGTERM and Q end a wait on it at once; the password reaches
// neither the log nor a core file.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/hostile_nntp_server.h"

using namespace e2e;
using test_support::HostileFault;
using test_support::HostileNntpServer;

namespace {

const std::string ServerDown = "news server not available - try again later";
const std::string SelectionFooter = "Sel:";
const std::string JoinBefore = "misc.test 0\r\n";
const std::string Password = "S3cretPassWord";

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

/// Slack for a loaded machine and the slower sanitizer build, on top of the bounds the program
/// keeps.
long long slackMs() { return sanitizerBuild() ? 3000 : 500; }

/// A site whose alice reads misc.test from the server, with these static lines.
Site hostileSite(const std::string& staticLines) {
  Site site = makeSite();
  site.setJoin({"misc.test 0"});
  site.setStatic(staticLines);
  return site;
}

/// A site that logs in as alice with Password from a file, with more static lines.
Site loginSite(const std::string& staticLines = "") {
  Site site = makeSite();
  site.setJoin({"misc.test 0"});
  site.write("nntp.pass", Password + "\n");
  ::chmod(site.path("nntp.pass").c_str(), 0600);
  site.setStatic("nntpuser: alice\r\nnntppassfile: " + site.path("nntp.pass") + "\r\n" +
                 staticLines);
  return site;
}

/// Alice's door session against the server.
Launch doorOn(const Site& site, const std::string& server) {
  Launch how = profileLaunch(site, true);
  how.env.push_back("NNTPSERVER=" + server);
  return how;
}

/// Waits for the selection page; false (with a failure) when none comes.
bool atSelection(Program& program) {
  const bool shown = waitForScreen(program, "Article 1", 30000);
  EXPECT_TRUE(shown) << tail(program.output);
  pump(program, 50);
  return shown;
}

struct FaultCase {
  HostileFault fault;
  const char* name;
  int timeoutSeconds;     ///< nntptimeout
  std::string keys;       ///< sent at the selection page; empty: the fault comes before it
  int exitCode;           ///< -1: either 0 or 5 (the cap or the deadline, whichever comes first)
  std::string shown;      ///< in the output or the sysop's log
  std::string joinAfter;  ///< the join file after the run
};

}  // namespace

TEST(HostileNews, EachServerFaultEndsTheRunOrLetsItGoOnInTime) {
  const FaultCase cases[] = {
      {HostileFault::Silent, "silent", 1, "", 5, "no answer within 1 seconds", JoinBefore},
      {HostileFault::EndlessStatus, "endless status line", 2, "", 5, "longer than NNTP allows",
       JoinBefore},
      {HostileFault::Drip, "drip", 2, "", 5, "no answer within 2 seconds", JoinBefore},
      {HostileFault::EndlessOver, "endless OVER", 2, "", 5, "holds more than 3 lines", JoinBefore},
      {HostileFault::DripLastHead, "drip of a head", 2, "", 5, "no answer within 2 seconds",
       JoinBefore},
      {HostileFault::EndlessList, "endless LIST ACTIVE", 2, "J", 0, "more than 100000 groups",
       JoinBefore},
      {HostileFault::LyingRange, "lying range", 2, "", 0, "no new articles", JoinBefore},
      {HostileFault::LyingNoList, "lying range, no LISTGROUP", 2, "", 0,
       "the server cannot list the rest", JoinBefore},
      {HostileFault::EndlessArticle, "endless article", 2, "a\r", -1, "", ""},
      {HostileFault::DripArticle, "drip article", 2, "a\r", 5, "no answer within 2 seconds",
       JoinBefore},
      {HostileFault::HugeArticle, "17 MiB article", 2, "ab\r", 0, "article too large - skipped",
       "misc.test 2\r\n"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostileNntpServer server;
    test_support::startHostileNntpServer(server, c.fault);
    Site site = hostileSite("nntptimeout: " + std::to_string(c.timeoutSeconds) + "\r\n");
    Clock::time_point start = Clock::now();
    long long listTook = -1;
    auto program = launch(doorOn(site, test_support::hostileAddress(server)));
    if (!c.keys.empty()) {
      if (!atSelection(*program)) continue;
      start = Clock::now();
      send(*program, c.keys.substr(0, 1));
      for (std::size_t i = 1; i < c.keys.size(); ++i) {
        // Each further key after the screen it answers (the group list, then the page again).
        pump(*program, 300);
        send(*program, c.keys.substr(i, 1));
      }
      // The article read after the page: n goes on from a shown one.
      if (c.fault == HostileFault::HugeArticle &&
          waitForScreen(*program, "Subject: Article 2", 10000))
        send(*program, "n");
      // The group list, cut at nntpmaxgroups: its time is the list's; then back and out.
      if (c.fault == HostileFault::EndlessList) {
        // The server's first 100000 and the joined misc.test.
        EXPECT_TRUE(waitForScreen(*program, "Groups to join or leave: 100001", 10000))
            << screenText(*program);
        listTook = msSince(start);
        send(*program, "Q");
        EXPECT_TRUE(waitForScreen(*program, "Article 1", 10000)) << screenText(*program);
        send(*program, "Q");
      }
    }
    // The pauses between keys count in; nothing else may add to the bound.
    const long long pauses = c.keys.empty() ? 0 : 300LL * static_cast<long long>(c.keys.size() - 1);
    const long long bound = (c.timeoutSeconds + 1) * 1000LL + pauses + slackMs();
    // A run that found nothing new offers the group menu: Enter leaves.
    if (c.exitCode == 0) leaveGroupMenu(*program, static_cast<int>(bound));
    const int code = waitExit(*program, static_cast<int>(bound) + 5000);
    const long long took = listTook >= 0 ? listTook : msSince(start);
    if (c.exitCode >= 0) {
      EXPECT_EQ(code, c.exitCode) << tail(program->output) << stderrText(*program);
    } else {
      EXPECT_TRUE(code == 0 || code == 5) << code;
    }
    // The keys of the cases that go on wait for screens; the others end at once.
    EXPECT_LT(took, bound) << "the run took " << took << " ms";
    EXPECT_LT(peakMemoryKb(*program), memoryLimitKb());
    RecordProperty(std::string(c.name) + " ms", static_cast<int>(took));
    RecordProperty(std::string(c.name) + " peak kB", static_cast<int>(peakMemoryKb(*program)));
    const std::string seen = program->output + stderrText(*program);
    if (!c.shown.empty()) {
      EXPECT_NE(seen.find(c.shown), std::string::npos) << tail(seen);
    }
    if (code == 5) {
      EXPECT_NE(program->output.find(ServerDown), std::string::npos) << tail(program->output);
    }
    if (c.exitCode == -1 && code == 0) {
      EXPECT_NE(seen.find("article too large - skipped"), std::string::npos) << tail(seen);
      EXPECT_EQ(site.joinText(), "misc.test 1\r\n");
    } else {
      EXPECT_EQ(site.joinText(), c.joinAfter);
    }
  }
}

TEST(HostileNews, SignalsAndQEndAWaitOnTheServerAtOnce) {
  struct Case {
    HostileFault fault;
    const char* name;
    int signal;  ///< 0: the key Q instead
    int exitCode;
  };
  const Case cases[] = {
      {HostileFault::Silent, "silent, SIGHUP", SIGHUP, 129},
      {HostileFault::Silent, "silent, SIGTERM", SIGTERM, 143},
      {HostileFault::Silent, "silent, Q", 0, 0},
      {HostileFault::Drip, "drip, SIGHUP", SIGHUP, 129},
      {HostileFault::Drip, "drip, SIGTERM", SIGTERM, 143},
      {HostileFault::Drip, "drip, Q", 0, 0},
      {HostileFault::EndlessList, "endless LIST ACTIVE, SIGTERM", SIGTERM, 143},
      {HostileFault::DripArticle, "drip article, SIGHUP", SIGHUP, 129},
      {HostileFault::DripArticle, "drip article, SIGTERM", SIGTERM, 143},
      {HostileFault::DripArticle, "drip article, Q", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostileNntpServer server;
    test_support::startHostileNntpServer(server, c.fault);
    // A long nntptimeout: only the signal or the key can end the wait in time.
    Site site = hostileSite("nntptimeout: 60\r\n");
    auto program = launch(doorOn(site, test_support::hostileAddress(server)));
    if (c.fault == HostileFault::DripArticle || c.fault == HostileFault::EndlessList) {
      if (!atSelection(*program)) continue;
      send(*program, c.fault == HostileFault::EndlessList ? "J" : "a\r");
    } else {
      ASSERT_TRUE(waitForOutput(*program, "Reading...", 30000)) << tail(program->output);
    }
    pump(*program, 300);
    const Clock::time_point start = Clock::now();
    if (c.signal != 0)
      ::kill(program->pid, c.signal);
    else
      send(*program, "Q");
    const int code = waitExit(*program, 10000);
    const long long took = msSince(start);
    EXPECT_EQ(code, c.exitCode) << tail(program->output) << stderrText(*program);
    EXPECT_LT(took, 1000 + slackMs()) << "it ended " << took << " ms after";
    RecordProperty(std::string(c.name) + " ms", static_cast<int>(took));
    EXPECT_EQ(site.joinText(), JoinBefore);
  }
}

TEST(HostileNews, AnEchoedPasswordIsMaskedAndALoginInClearIsNamed) {
  struct Case {
    HostileFault fault;
    const char* name;
  };
  for (const Case& c : {Case{HostileFault::EchoPassword, "echoed"},
                        Case{HostileFault::EchoPasswordLong, "echoed past 100 octets"}}) {
    SCOPED_TRACE(c.name);
    HostileNntpServer server;
    test_support::startHostileNntpServer(server, c.fault);
    Site site = loginSite();
    auto program = launch(doorOn(site, test_support::hostileAddress(server)));
    EXPECT_EQ(waitExit(*program, 30000), 5) << tail(program->output);
    const std::string log = stderrText(*program);
    EXPECT_NE(log.find("refused the login as alice"), std::string::npos) << log;
    EXPECT_NE(log.find("***"), std::string::npos) << log;
    // Not the password, nor the front of it that a cut would leave.
    EXPECT_EQ(log.find(Password.substr(0, 4)), std::string::npos) << log;
    EXPECT_EQ(program->output.find(Password.substr(0, 4)), std::string::npos);
    // A server on this machine: the login in clear is not worth a word.
    EXPECT_EQ(log.find("without TLS"), std::string::npos) << log;
  }
  // A server elsewhere without TLS: a line in the log and a note to the
  // caller, unless the sysop allows it with nntpplainauth.
  for (const bool allowed : {false, true}) {
    Site site =
        loginSite(std::string("nntptimeout: 2\r\n") + (allowed ? "nntpplainauth: yes\r\n" : ""));
    auto program = launch(doorOn(site, "news.invalid"));
    EXPECT_EQ(waitExit(*program, 30000), 5) << tail(program->output);
    const std::string log = stderrText(*program);
    EXPECT_EQ(log.find("login of alice goes out without TLS") != std::string::npos, !allowed)
        << log;
    EXPECT_EQ(program->output.find("login is sent unencrypted") != std::string::npos, !allowed)
        << tail(program->output);
  }
}

// Groups of a server's LIST whose names are not plain Usenet names (a path,
// the root, an option, a drive) are never listed, and so never joined.
TEST(HostileNews, GroupsWhoseNamesAreNotPlainAreNotListed) {
  HostileNntpServer server;
  test_support::startHostileNntpServer(server, HostileFault::OddNames);
  Site site = hostileSite("");
  auto program = launch(doorOn(site, test_support::hostileAddress(server)));
  ASSERT_TRUE(atSelection(*program));
  send(*program, "J");
  ASSERT_TRUE(waitForScreen(*program, "Groups to join or leave: 2 (* joined)", 30000))
      << screenText(*program);
  EXPECT_EQ(screenRow(*program, 3).substr(0, 17), "a   comp.lang.c++");
  EXPECT_EQ(screenRow(*program, 4).substr(0, 13), "b * misc.test");
  EXPECT_EQ(screenRow(*program, 5), "");
  send(*program, "\rQ");
  EXPECT_EQ(waitExit(*program, 30000), 0) << tail(program->output);
  EXPECT_EQ(site.joinText(), "misc.test 0\r\n");
}

TEST(HostileNews, AServerThatDropsEveryArticleIsReconnectedOncePerArticle) {
  HostileNntpServer server;
  test_support::startHostileNntpServer(server, HostileFault::DropArticles);
  Site site = hostileSite("nntptimeout: 5\r\n");
  auto program = launch(doorOn(site, test_support::hostileAddress(server)));
  ASSERT_TRUE(atSelection(*program));
  EXPECT_EQ(test_support::hostileConnections(server), 1);
  send(*program, "a\r");
  EXPECT_EQ(waitExit(*program, 30000), 5) << tail(program->output);
  EXPECT_NE(stderrText(*program).find("closed the connection"), std::string::npos)
      << stderrText(*program);
  // The first connection and one more for the article; never a third.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(test_support::hostileConnections(server), 2);
  EXPECT_EQ(site.joinText(), JoinBefore);
}

TEST(HostileNews, NoCoreFileHoldsThePasswordAfterAnAbort) {
  HostileNntpServer server;
  test_support::startHostileNntpServer(server, HostileFault::None);
  Site site = loginSite();
  Launch how = doorOn(site, test_support::hostileAddress(server));
  how.coreDumps = true;
  auto program = launch(how);
  // Logged in: the password is in the session's memory now.
  ASSERT_TRUE(atSelection(*program));
  ::kill(program->pid, SIGABRT);
  EXPECT_EQ(waitExit(*program, 10000), 128 + SIGABRT);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(site.root)) {
    if (!entry.is_regular_file() || entry.path().filename().string().rfind("core", 0) != 0)
      continue;
    std::ifstream core(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(core)),
                            std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(Password), std::string::npos) << entry.path() << " holds the password";
    ADD_FAILURE() << "a core file was left: " << entry.path();
  }
}

// With core dumps off, the process's /proc entry is closed to others: the
// trusted user's editor must still reach the server copy it edits.
TEST(HostileNews, TheEditorReachesTheServerCopyWhileCoreDumpsAreOff) {
  HostileNntpServer server;
  test_support::startHostileNntpServer(server, HostileFault::None);
  Site site = loginSite();
  writeScript(site, "bin/edit.sh",
              "for f; do last=\"$f\"; done\ncat \"$last\" > \"" + site.path("edit.seen") + "\"\n");
  giveSiteToRunner(site);
  Launch how = profileLaunch(site, false, {"-e", site.path("bin/edit.sh")});
  how.env.push_back("NNTPSERVER=" + test_support::hostileAddress(server));
  if (runningAsRoot()) how.account = "nobody";
  auto program = launch(how);
  ASSERT_TRUE(atSelection(*program));
  send(*program, "a\r");
  ASSERT_TRUE(waitForScreen(*program, "The body of article 1", 10000)) << screenText(*program);
  send(*program, "e");
  ASSERT_TRUE(waitUntil(
      *program,
      [&] { return site.read("edit.seen").find("The body of article 1") != std::string::npos; }))
      << site.read("edit.seen") << stderrText(*program);
  send(*program, "n");
  EXPECT_EQ(waitExit(*program, 10000), 0) << tail(program->output);
}

// N, O and Q pressed while the server is slow to send a head act at once, as
// they act between the entries of a spool scan: N goes on to the next group,
// O keeps the rows of the heads already read, Q ends the run; the join file
// is the one the same key leaves on the spool.
TEST(HostileNews, NOAndQActDuringASlowHeadAsOnTheSpool) {
  struct Case {
    const char* key;
    bool selection;  ///< this group's selection page comes (with the heads read so far)
    bool nextGroup;  ///< the next joined group is visited
  };
  const std::vector<std::string> joined = {"misc.test 0", "misc.other 0"};
  for (const Case& c : {Case{"N", false, true}, Case{"O", true, false}, Case{"Q", false, false}}) {
    SCOPED_TRACE(c.key);
    HostileNntpServer server;
    test_support::startHostileNntpServer(server, HostileFault::DripLastHead);
    // A long nntptimeout: only the key can end the wait in time.
    Site site = hostileSite("nntptimeout: 60\r\n");
    site.setJoin(joined);
    auto program = launch(doorOn(site, test_support::hostileAddress(server)));
    // The marks of the two heads that came are on the caller's screen while the third drips.
    ASSERT_TRUE(waitForOutput(*program, "Reading...\r\n1 2 ", 30000)) << tail(program->output);
    pump(*program, 300);
    const Clock::time_point start = Clock::now();
    send(*program, c.key);
    if (c.selection) {
      EXPECT_TRUE(waitForScreen(*program, "Article 2", 10000)) << screenText(*program);
      EXPECT_LT(msSince(start), 1000 + slackMs());
      EXPECT_EQ(screenText(*program).find("Article 3"), std::string::npos) << screenText(*program);
      send(*program, "Q");
    }
    if (c.nextGroup) leaveGroupMenu(*program);  // misc.other has nothing new
    EXPECT_EQ(waitExit(*program, 10000), 0) << tail(program->output) << stderrText(*program);
    if (!c.selection) {
      EXPECT_LT(msSince(start), 1000 + slackMs());
    }
    const std::string log = stderrText(*program);
    EXPECT_EQ(log.find("group misc.other") != std::string::npos, c.nextGroup) << log;
    EXPECT_EQ(program->output.find("news server not available"), std::string::npos);

    // The same key on the spool, typed before the scan's first entry.
    Site spool = makeSite();
    spool.setJoin(joined);
    for (int n = 1; n <= test_support::HostileArticles; ++n)
      spool.addSimpleArticle("misc.test", n, "Article " + std::to_string(n));
    Finished onSpool = runToEnd(profileLaunch(spool, true), c.key);
    EXPECT_EQ(onSpool.code(), 0);
    EXPECT_EQ(site.joinText(), spool.joinText());
  }
}
