// A news server that refuses or fails a post, against the built door: the
// article refused (441), the connection dropped after POST's 340, in the
// middle of the article or before its status, and a server gone silent
// after 340 or after the article. Each keeps the caller's text, says so,
// logs the server's answer or the link's fault; the caller's second try
// sends the same Message-ID, so a server that did get the article refuses it
// as a duplicate and nothing is posted twice. Newsgroups: is checked by
// asking for the groups it names alone, never for the whole list.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "mail_peers.h"
#include "posting.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/hostile_nntp_server.h"

using namespace e2e;
using test_support::HostileFault;
using test_support::HostileNntpServer;

namespace {

const std::string Subject = "Article 1";
const std::string LastLine = "The body of article 1.";
const std::string OwnText = "My words for the server.";
/// The sysop's log after a connection dropped: closed or reset while read, or
/// broken while written, as the drop meets the door.
const std::string Dropped = "(closed the connection|Connection reset by peer|Broken pipe)\n";
/// The sysop's log when the link failed after the whole article was sent.
const std::string MayHaveIt = "no answer to the article, which may have reached the server: .*";

/// Alice's door session posting by NNTP to the server, misc.test joined.
std::unique_ptr<Program> postingDoor(const Site& site, const HostileNntpServer& server) {
  return launch(doorOf(site, test_support::hostileAddress(server)));
}

Site hostilePostingSite() {
  Site site = makeSite();
  site.setJoin({"misc.test 0"});
  site.setStatic("poster: nntp\r\nnntptimeout: 2\r\n");
  return site;
}

/// The lines of the server's log that start with the prefix.
std::vector<std::string> logLinesStarting(const HostileNntpServer& server,
                                          const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : test_support::hostileLog(server))
    if (line.starts_with(prefix)) found.push_back(line);
  return found;
}

struct RefusalCase {
  HostileFault fault;
  const char* name;
  std::string logged;       ///< matches a line of the sysop's log after the first try
  bool serverHasIt;         ///< the server kept the article on the first try
  std::string secondTry;    ///< the notice of the second try
  std::string loggedAgain;  ///< in the sysop's log after the second try
};

}  // namespace

TEST(PostRefusal, AFailedPostKeepsTheTextAndASecondTryNeverPostsTwice) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  const RefusalCase cases[] = {
      {HostileFault::RefuseArticle, "441", "441 437 refused by the test server", false, Kept,
       "441 437 refused by the test server"},
      {HostileFault::DropAfterPost, "drop after 340", Dropped, false, Posted, "via nntp: posted"},
      {HostileFault::DropMidArticle, "drop in the article", Dropped, false, Posted,
       "via nntp: posted"},
      {HostileFault::DropBeforeStatus, "drop before the status", MayHaveIt + Dropped, true, Kept,
       "441 435 Duplicate"},
      {HostileFault::SilentAfterPost, "silent after 340", "no answer within 2 seconds", false,
       Posted, "via nntp: posted"},
      {HostileFault::SilentAfterArticle, "silent after the article",
       MayHaveIt + "no answer within 2 seconds", true, Kept, "441 435 Duplicate"},
  };
  for (const RefusalCase& c : cases) {
    HostileNntpServer server;
    test_support::startHostileNntpServer(server, c.fault);
    Site site = hostilePostingSite();
    auto p = postingDoor(site, server);
    ASSERT_TRUE(openFollowupInRnano(*p, Subject, LastLine)) << c.name << screenText(*p);
    ASSERT_TRUE(typeAndLeave(*p, OwnText)) << c.name << screenText(*p);
    ASSERT_TRUE(postAndSee(*p, Kept)) << c.name << screenText(*p) << stderrText(*p);
    EXPECT_NE(screenText(*p).find(Kept), std::string::npos) << c.name << screenText(*p);
    const std::string firstLog = stderrText(*p);
    EXPECT_NE(firstLog.find("via nntp: not posted"), std::string::npos) << c.name << firstLog;
    EXPECT_TRUE(std::regex_search(firstLog, std::regex(c.logged))) << c.name << firstLog;
    EXPECT_NE(site.read("tmp/alice.pst").find(OwnText), std::string::npos) << c.name;
    const std::string id = loggedMessageId(*p);
    ASSERT_FALSE(id.empty()) << c.name << firstLog;
    const std::vector<std::string> keptFirst = logLinesStarting(server, "kept ");
    EXPECT_EQ(keptFirst.size(), c.serverHasIt ? 1u : 0u) << c.name;

    // The second try, once the notice is read: the same article, the same Message-ID.
    std::size_t from = p->output.size();
    send(*p, " ");
    ASSERT_TRUE(waitForOutput(*p, PostQuestion, 15000, from)) << c.name << screenText(*p);
    ASSERT_TRUE(postAndSee(*p, c.secondTry)) << c.name << screenText(*p) << stderrText(*p);
    const std::string secondLog = stderrText(*p).substr(firstLog.size());
    EXPECT_NE(secondLog.find(c.loggedAgain), std::string::npos) << c.name << secondLog;
    EXPECT_NE(secondLog.find(" " + id + " via nntp"), std::string::npos) << c.name << secondLog;
    EXPECT_EQ(quitAll(*p), 0) << c.name << tail(p->output);

    EXPECT_EQ(test_support::hostileLogCount(server, "POST"), 2) << c.name;
    const std::vector<std::string> kept = logLinesStarting(server, "kept ");
    if (c.fault == HostileFault::RefuseArticle) {
      EXPECT_TRUE(kept.empty()) << c.name;
    } else {
      EXPECT_EQ(kept, std::vector<std::string>{"kept " + id}) << c.name;
    }
    const bool postedNow = c.secondTry == Posted;
    EXPECT_EQ(site.exists("spool/outbox/news.1"), postedNow) << c.name;
    EXPECT_EQ(site.read("user/alice/postcount").substr(10), postedNow ? " 1\r\n" : " 0\r\n")
        << c.name;
    if (!postedNow) {
      EXPECT_NE(site.read("tmp/alice.pst").find(OwnText), std::string::npos) << c.name;
    }
  }
}

// Newsgroups: is checked against the server by LIST ACTIVE with each group
// named alone: a group the server does not list, or lists as an alias of
// another, is refused by name, and the whole list is never asked for, but
// by a server that refuses a pattern.
TEST(PostRefusal, AGroupTheServerDoesNotCarryIsRefusedByNameWithoutTheWholeList) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  struct GroupCase {
    HostileFault fault;
    std::string group;
    std::vector<std::string> lists;  ///< the LIST ACTIVE commands the server gets
  };
  const GroupCase cases[] = {
      {HostileFault::None, "alt.nowhere", {"LIST ACTIVE misc.test", "LIST ACTIVE alt.nowhere"}},
      {HostileFault::None, "misc.alias", {"LIST ACTIVE misc.test", "LIST ACTIVE misc.alias"}},
      {HostileFault::NoListPattern,
       "alt.nowhere",
       {"LIST ACTIVE misc.test", "LIST ACTIVE", "LIST ACTIVE"}},
  };
  for (const GroupCase& c : cases) {
    const std::string& group = c.group;
    HostileNntpServer server;
    test_support::startHostileNntpServer(server, c.fault);
    Site site = hostilePostingSite();
    auto p = postingDoor(site, server);
    ASSERT_TRUE(openFollowupInRnano(*p, Subject, LastLine)) << group << screenText(*p);
    // Down to Newsgroups:, its end, one more group.
    send(*p, "\x1b[B\x05," + group);
    ASSERT_TRUE(typeAndLeave(*p, OwnText)) << group << screenText(*p);
    ASSERT_TRUE(postAndSee(*p, "group " + group + " is not carried here - nothing posted"))
        << group << screenText(*p);
    EXPECT_EQ(quitAll(*p), 0) << group << tail(p->output);
    EXPECT_EQ(logLinesStarting(server, "LIST ACTIVE"), c.lists) << group;
    EXPECT_EQ(test_support::hostileLogCount(server, "POST"), 0) << group;
    EXPECT_NE(site.read("tmp/alice.pst").find("Newsgroups: misc.test," + group), std::string::npos)
        << group;
  }
}
