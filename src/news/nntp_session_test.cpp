// The client's side of NNTP against a scripted server: the commands it
// sends, what it takes from the replies, and every way a session fails.
#include "news/nntp_session.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/fake_nntp_server.h"
#include "support/scratch_dir.h"

namespace {

using test_support::DropConnection;
using test_support::FakeNntpServer;
using test_support::FakeScript;
using test_support::GoSilent;

const std::string Greeting = "200 fake server ready\r\n";
const std::string ReaderMode = "200 reader mode\r\n";
/// A server older than RFC 3977: it is sent MODE READER as before.
const std::string NoCapabilities = "500 what is CAPABILITIES\r\n";
const std::string GroupReply = "211 3 10 12 misc.test\r\n";

NntpSettings settingsFor(const FakeNntpServer& server, const std::string& user = "",
                         const std::string& password = "") {
  NntpSettings settings;
  settings.address.host = "127.0.0.1";
  settings.address.port = std::to_string(server.port);
  settings.link.timeoutMs = 5000;
  settings.user = user;
  settings.password = password;
  return settings;
}

std::string overLine(int number, int bytes) {
  return std::to_string(number) + "\tSubject " + std::to_string(number) + "\ta@b\tdate\t<" +
         std::to_string(number) + "@b>\t\t" + std::to_string(bytes) +
         "\t3\tXref: h misc.test:" + std::to_string(number) + "\r\n";
}

TEST(NntpSession, ReadsAGroupItsOverviewHeadsAndArticles) {
  FakeNntpServer server;
  test_support::startFakeNntpServer(
      server, {{Greeting, NoCapabilities, ReaderMode, "381 password please\r\n", "281 welcome\r\n",
                GroupReply,
                "224 overview follows\r\n" + overLine(12, 300) + overLine(10, 100) +
                    overLine(11, 200) + ".\r\n",
                "221 10 <10@b> head\r\nSubject: ten\r\nFrom: a@b\r\n.\r\n",
                "423 no such article\r\n", "221 12 <12@b> head\r\nSubject: twelve\r\n.\r\n",
                "220 10 <10@b> article\r\nSubject: ten\r\n\r\nbody\r\n..dot line\r\n.\r\n",
                "205 bye\r\n"}});
  NntpSession session;
  ASSERT_TRUE(nntpConnect(session, settingsFor(server, "alice", "s3cret"))) << session.problem;
  GroupRange range;
  ASSERT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok) << session.problem;
  EXPECT_EQ(range.low, 10);
  EXPECT_EQ(range.high, 12);
  std::vector<OverviewEntry> entries;
  ASSERT_TRUE(nntpOverview(session, 10, 12, entries)) << session.problem;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].number, 10);  // in number order, whatever order the server used
  EXPECT_EQ(entries[2].bytes, 300);
  std::vector<ArticleHead> heads;
  ASSERT_TRUE(nntpHeads(session, {10, 11, 12}, 2048, heads)) << session.problem;
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_TRUE(heads[0].found);
  EXPECT_EQ(heads[0].bytes, "Subject: ten\r\nFrom: a@b\r\n\r\n");
  EXPECT_FALSE(heads[1].found);
  EXPECT_EQ(heads[2].bytes, "Subject: twelve\r\n\r\n");
  std::string article;
  ASSERT_EQ(nntpArticle(session, 10, article), NntpResult::Ok) << session.problem;
  // Kept as the wire has it, as a wire-format spool file holds it.
  EXPECT_EQ(article, "Subject: ten\r\n\r\nbody\r\n..dot line\r\n.\r\n");
  nntpQuit(session);
  test_support::stopFakeNntpServer(server);
  const std::vector<std::string> expected = {"CAPABILITIES",
                                             "MODE READER",
                                             "AUTHINFO USER alice",
                                             "AUTHINFO PASS s3cret",
                                             "GROUP misc.test",
                                             "OVER 10-12",
                                             "HEAD 10",
                                             "HEAD 11",
                                             "HEAD 12",
                                             "ARTICLE 10",
                                             "QUIT",
                                             "--"};
  EXPECT_EQ(test_support::fakeServerCommands(server), expected);
}

TEST(NntpSession, RefusalsSayWhyAndNeverShowThePassword) {
  struct Case {
    FakeScript script;
    std::string user;
    std::string problemPart;
  };
  const Case cases[] = {
      {{"502 go away\r\n"}, "", "refused the connection"},
      {{"400 too busy\r\n"}, "", "refused the connection"},
      {{Greeting, NoCapabilities, ReaderMode, "381 more\r\n", "481 wrong password\r\n"},
       "alice",
       "refused the login as alice"},
      {{Greeting, NoCapabilities, ReaderMode, "481 no such user\r\n"},
       "alice",
       "refused the login"},
      {{Greeting, NoCapabilities, "502 no readers here\r\n"}, "", "refused reader mode"},
      {{"hello there\r\n"}, "", "not an NNTP status line"},
      {{"200 " + std::string(600, 'x') + "\r\n"}, "", "longer than NNTP allows"},
      {{DropConnection}, "", "closed the connection"},
      // A server that echoes the password: masked before the text is cut to 100 octets.
      {{Greeting, NoCapabilities, ReaderMode, "381 more\r\n", "481 s3cret is wrong\r\n"},
       "alice",
       "\"481 *** is wrong\""},
      {{Greeting, NoCapabilities, ReaderMode, "381 more\r\n",
        "481 " + std::string(95, 'x') + "s3cret\r\n"},
       "alice",
       std::string(95, 'x') + "*"},
  };
  for (const Case& c : cases) {
    FakeNntpServer server;
    test_support::startFakeNntpServer(server, {c.script});
    NntpSession session;
    // Without a login the capabilities (and reader mode) are read with the
    // first request: a refusal there fails that request.
    if (nntpConnect(session, settingsFor(server, c.user, "s3cret"))) {
      EXPECT_TRUE(c.user.empty() && session.capabilitiesPending) << c.problemPart;
      GroupRange range;
      EXPECT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Failed);
    }
    EXPECT_NE(session.problem.find(c.problemPart), std::string::npos) << session.problem;
    EXPECT_EQ(session.problem.find("s3cret"), std::string::npos) << session.problem;
    EXPECT_EQ(session.link.fd, -1);
  }
}

TEST(NntpSession, ALoginIsWantedOrMade) {
  FakeNntpServer server;
  test_support::startFakeNntpServer(
      server, {{Greeting, NoCapabilities, ReaderMode, "480 login first\r\n"},
               {Greeting, NoCapabilities, ReaderMode, "381 more\r\n", "281 ok\r\n", GroupReply}});
  NntpSession anonymous;
  ASSERT_TRUE(nntpConnect(anonymous, settingsFor(server)));
  GroupRange range;
  EXPECT_EQ(nntpGroup(anonymous, "misc.test", range), NntpResult::Failed);
  EXPECT_NE(anonymous.problem.find("set nntpuser and nntppassfile"), std::string::npos)
      << anonymous.problem;
  NntpSession named;
  ASSERT_TRUE(nntpConnect(named, settingsFor(server, "alice", "pw")));
  EXPECT_EQ(nntpGroup(named, "misc.test", range), NntpResult::Ok) << named.problem;
}

TEST(NntpSession, ReaderModeIsAskedForOnlyWhereTheCapabilitiesSaySo) {
  // RFC 3977: MODE READER only for a server that lists MODE-READER and not
  // READER; one that does not know CAPABILITIES is asked for it as before.
  struct Case {
    const char* name;
    std::string capabilities;  ///< the reply to CAPABILITIES
    bool modeReader;           ///< MODE READER is sent
  };
  const Case cases[] = {
      {"reader", "101 list\r\nVERSION 2\r\nREADER\r\nOVER\r\n.\r\n", false},
      {"mode-reader", "101 list\r\nVERSION 2\r\nmode-reader\r\nIHAVE\r\n.\r\n", true},
      {"both", "101 list\r\nVERSION 2\r\nMODE-READER\r\nREADER\r\n.\r\n", false},
      {"neither", "101 list\r\nVERSION 2\r\n.\r\n", false},
      {"no CAPABILITIES", NoCapabilities, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeNntpServer server;
    std::vector<std::string> script = {Greeting, c.capabilities};
    if (c.modeReader) script.push_back(ReaderMode);
    script.push_back(GroupReply);
    script.push_back("205 bye\r\n");
    test_support::startFakeNntpServer(server, {script});
    NntpSession session;
    ASSERT_TRUE(nntpConnect(session, settingsFor(server))) << session.problem;
    GroupRange range;
    EXPECT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok) << session.problem;
    nntpQuit(session);
    test_support::stopFakeNntpServer(server);
    std::vector<std::string> expected = {"CAPABILITIES"};
    if (c.modeReader) expected.push_back("MODE READER");
    expected.insert(expected.end(), {"GROUP misc.test", "QUIT", "--"});
    EXPECT_EQ(test_support::fakeServerCommands(server), expected);
  }
}

TEST(NntpSession, UntrustedOverviewLinesArePassedOver) {
  FakeNntpServer server;
  test_support::startFakeNntpServer(
      server, {{Greeting, NoCapabilities, ReaderMode, GroupReply, "500 what is OVER\r\n",
                "224 follows\r\n" + overLine(11, 5) + "garbage\r\n" +
                    overLine(99, 5) +                   // outside the range
                    "12\tx\tx\tx\tx\tx\tlots\t1\r\n" +  // bytes not a number
                    "12\t" + std::string(MaxBlockLineOctets + 10, 'x') + "\r\n" +  // far too long
                    overLine(11, 6) +                                              // a number twice
                    overLine(10, 7) + ".\r\n",
                "205 bye\r\n"}});
  NntpSession session;
  ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
  GroupRange range;
  ASSERT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok);
  std::vector<OverviewEntry> entries;
  ASSERT_TRUE(nntpOverview(session, 10, 12, entries)) << session.problem;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].number, 10);
  EXPECT_EQ(entries[1].number, 11);
  EXPECT_EQ(entries[1].bytes, 5);
  EXPECT_TRUE(session.useXover);
  nntpQuit(session);
  test_support::stopFakeNntpServer(server);
  EXPECT_EQ(test_support::fakeServerCommands(server)[4], "XOVER 10-12");
}

TEST(NntpSession, TheGroupListPassesUntrustedLinesOver) {
  FakeNntpServer server;
  test_support::startFakeNntpServer(
      server,
      {{Greeting, NoCapabilities, ReaderMode,
        "215 list follows\r\nmisc.test 12 10 y\r\ngarbage\r\nalt.bad -1 1 y\r\n" +
            std::string(MaxBlockLineOctets + 10, 'g') + " 5 1 y\r\n" + "alt.ok 5 1 m\r\n.\r\n",
        "503 no list today\r\n", "205 bye\r\n"}});
  NntpSession session;
  ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
  std::vector<ActiveEntry> entries;
  ASSERT_EQ(nntpListActive(session, 100, entries), NntpResult::Ok) << session.problem;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].group, "misc.test");
  EXPECT_EQ(entries[0].high, 12);
  EXPECT_EQ(entries[1].group, "alt.ok");
  // A refusal is a failure that leaves the connection usable; a wildmat is
  // sent after the words and named in the problem.
  EXPECT_EQ(nntpListActive(session, 100, entries, "misc.test"), NntpResult::Failed);
  EXPECT_NE(session.problem.find("LIST ACTIVE misc.test was answered \"503"), std::string::npos)
      << session.problem;
  EXPECT_FALSE(session.lost);
  nntpQuit(session);
  test_support::stopFakeNntpServer(server);
  EXPECT_EQ(test_support::fakeServerCommands(server)[2], "LIST ACTIVE");
  EXPECT_EQ(test_support::fakeServerCommands(server)[3], "LIST ACTIVE misc.test");
}

TEST(NntpSession, MissingGroupsAndArticlesAreNotFailures) {
  FakeNntpServer server;
  test_support::startFakeNntpServer(
      server, {{Greeting, NoCapabilities, ReaderMode, "411 no such group\r\n", GroupReply,
                "423 gone\r\n", "430 gone\r\n", "423 none in range\r\n"}});
  NntpSession session;
  ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
  GroupRange range;
  EXPECT_EQ(nntpGroup(session, "misc.gone", range), NntpResult::Missing);
  EXPECT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok);
  std::string article;
  EXPECT_EQ(nntpArticle(session, 10, article), NntpResult::Missing);
  EXPECT_EQ(nntpArticle(session, 11, article), NntpResult::Missing);
  std::vector<OverviewEntry> entries;
  EXPECT_TRUE(nntpOverview(session, 10, 12, entries));
  EXPECT_TRUE(entries.empty());
}

TEST(NntpSession, ADroppedArticleReadReconnectsOnce) {
  const std::string article = "220 10 <10@b>\r\nSubject: ten\r\n\r\nbody\r\n.\r\n";
  {
    FakeNntpServer server;
    test_support::startFakeNntpServer(
        server, {{Greeting, NoCapabilities, ReaderMode, GroupReply, DropConnection},
                 {Greeting, NoCapabilities, ReaderMode, GroupReply, article, "205 bye\r\n"}});
    NntpSession session;
    ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
    GroupRange range;
    ASSERT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok);
    std::string text;
    EXPECT_EQ(nntpArticle(session, 10, text), NntpResult::Ok) << session.problem;
    EXPECT_EQ(text, "Subject: ten\r\n\r\nbody\r\n.\r\n");
    nntpQuit(session);
    test_support::stopFakeNntpServer(server);
    const std::vector<std::string> expected = {
        "CAPABILITIES", "MODE READER",     "GROUP misc.test", "ARTICLE 10", "--", "CAPABILITIES",
        "MODE READER",  "GROUP misc.test", "ARTICLE 10",      "QUIT",       "--"};
    EXPECT_EQ(test_support::fakeServerCommands(server), expected);
  }
  {
    FakeNntpServer server;
    test_support::startFakeNntpServer(
        server, {{Greeting, NoCapabilities, ReaderMode, GroupReply, DropConnection},
                 {Greeting, NoCapabilities, ReaderMode, GroupReply, DropConnection}});
    NntpSession session;
    ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
    GroupRange range;
    ASSERT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok);
    std::string text;
    EXPECT_EQ(nntpArticle(session, 10, text), NntpResult::Failed);
    EXPECT_NE(session.problem.find("closed the connection"), std::string::npos) << session.problem;
  }
}

TEST(NntpSession, AnArticleByMessageIdAndATextThatIsNoneNeverSent) {
  FakeNntpServer server;
  test_support::startFakeNntpServer(
      server, {{Greeting, NoCapabilities, ReaderMode,
                "220 0 <a@b>\r\nMessage-ID: <a@b>\r\n\r\n..dot\r\n.\r\n", "430 no such article\r\n",
                "205 bye\r\n"}});
  NntpSession session;
  ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
  std::string text;
  EXPECT_EQ(nntpArticleById(session, "<a@b>", text), NntpResult::Ok) << session.problem;
  EXPECT_EQ(text, "Message-ID: <a@b>\r\n\r\n..dot\r\n.\r\n");
  EXPECT_EQ(nntpArticleById(session, "<gone@b>", text), NntpResult::Missing);
  // Not one of these reaches the server: a second command, a blank that
  // makes a second argument, the brackets left off, a control byte.
  for (const std::string bad : {"<x@b>\r\nQUIT", "<x@b> 1", "x@b", "<x\x01@b>", "<>"}) {
    EXPECT_EQ(nntpArticleById(session, bad, text), NntpResult::Missing) << bad;
    EXPECT_NE(session.problem.find("not a Message-ID"), std::string::npos) << session.problem;
  }
  nntpQuit(session);
  test_support::stopFakeNntpServer(server);
  const std::vector<std::string> expected = {"CAPABILITIES",     "MODE READER", "ARTICLE <a@b>",
                                             "ARTICLE <gone@b>", "QUIT",        "--"};
  EXPECT_EQ(test_support::fakeServerCommands(server), expected);
}

TEST(NntpSession, HeadsAreCutAndLongArticlesRefused) {
  FakeNntpServer server;
  const std::string longHead =
      "221 1 <1@b>\r\nSubject: " + std::string(3000, 's') + "\r\nFrom: a@b\r\n.\r\n";
  test_support::startFakeNntpServer(server,
                                    {{Greeting, NoCapabilities, ReaderMode, GroupReply, longHead}});
  NntpSession session;
  ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
  GroupRange range;
  ASSERT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok);
  std::vector<ArticleHead> heads;
  ASSERT_TRUE(nntpHeads(session, {1}, 2048, heads));
  EXPECT_EQ(heads[0].bytes, "Subject: " + std::string(2048 - 9, 's'));
}

TEST(NntpSession, EveryReplyIsBoundedInLinesOctetsAndTime) {
  FakeNntpServer server;
  std::string list = "215 list follows\r\n";
  for (int i = 0; i < 5; ++i) list += "misc.g" + std::to_string(i) + " 5 1 y\r\n";
  test_support::startFakeNntpServer(
      server, {{Greeting, NoCapabilities, ReaderMode, list + ".\r\n"},
               {Greeting, NoCapabilities, ReaderMode, GroupReply,
                "224 overview follows\r\n" + overLine(10, 1) + overLine(11, 1) + overLine(12, 1) +
                    overLine(10, 1) + ".\r\n"},
               {Greeting, NoCapabilities, ReaderMode, GroupReply,
                "220 1 <1@b>\r\n" + std::string(MaxArticleOctets + 10, 'a')},
               {Greeting, NoCapabilities, ReaderMode, GroupReply,
                "211 0 10 12 misc.test\r\n11\r\n12\r\n.\r\n", "500 what\r\n"}});
  NntpSession session;
  // More groups than asked for: the first are kept, the connection closed.
  ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
  std::vector<ActiveEntry> groups;
  EXPECT_EQ(nntpListActive(session, 3, groups), NntpResult::TooLarge);
  EXPECT_EQ(groups.size(), 3u);
  EXPECT_EQ(session.link.fd, -1);
  // More overview lines than the range has numbers cannot be true.
  ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
  GroupRange range;
  ASSERT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok);
  std::vector<OverviewEntry> entries;
  EXPECT_FALSE(nntpOverview(session, 10, 12, entries));
  EXPECT_NE(session.problem.find("holds more than 3 lines"), std::string::npos) << session.problem;
  // An article past the cap (one line of it, never ended) is read no further.
  ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
  ASSERT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok);
  std::string article;
  EXPECT_EQ(nntpArticle(session, 1, article), NntpResult::TooLarge);
  EXPECT_TRUE(article.empty());
  EXPECT_EQ(session.link.fd, -1);
  // The first article of a range, and a server that cannot list them.
  ASSERT_TRUE(nntpConnect(session, settingsFor(server)));
  ASSERT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok);
  int64_t first = 0;
  EXPECT_EQ(nntpFirstArticle(session, 10, 12, first), NntpResult::Ok) << session.problem;
  EXPECT_EQ(first, 11);
  EXPECT_EQ(nntpFirstArticle(session, 10, 12, first), NntpResult::Missing);
  EXPECT_GE(session.link.fd, 0);
  nntpQuit(session);
  test_support::stopFakeNntpServer(server);
  const std::vector<std::string> commands = test_support::fakeServerCommands(server);
  EXPECT_NE(std::find(commands.begin(), commands.end(), "LISTGROUP misc.test 10-12"),
            commands.end());
}

}  // namespace

// POST sends the article dot-stuffed and ended by "."; every refusal (440 to
// POST, 441 to the article, a login refused), a drop after the article and a
// server that stays silent all fail with the server's words or the link's
// fault for the log, and the article is sent once.
TEST(NntpSession, PostSendsTheArticleOnceAndSaysWhyItFailed) {
  const std::vector<std::string> article = {"Newsgroups: misc.test", "Subject: hi", "",
                                            ".dot first", "text"};
  // The replies to the five article lines and the closing ".".
  auto afterArticle = [](const std::string& last) {
    return std::vector<std::string>{"", "", "", "", "", last};
  };
  struct Case {
    const char* name;
    std::vector<std::string> replies;  ///< after the greeting, capabilities and reader mode
    bool posted;
    const char* problem;  ///< in session.problem when not posted
    bool usable;          ///< the connection stays open
  };
  std::vector<Case> cases = {
      {"taken", {}, true, "", true},
      {"posting not allowed",
       {"440 posting not allowed\r\n"},
       false,
       "440 posting not allowed",
       true},
      {"article refused", {}, false, "441 no such group", true},
      {"login wanted, none set", {"480 login first\r\n"}, false, "set nntpuser", false},
      {"drop after the article", {}, false, "which may have reached the server", false},
      {"silent after the article", {}, false, "no answer within", false},
  };
  std::vector<std::string> last = {"240 article posted\r\n", "",      "441 no such group\r\n", "",
                                   DropConnection,           GoSilent};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case& c = cases[i];
    if (c.replies.empty()) {
      c.replies.push_back("340 send article\r\n");
      for (const std::string& step : afterArticle(last[i])) c.replies.push_back(step);
    }
    FakeScript script = {Greeting, NoCapabilities, ReaderMode};
    script.insert(script.end(), c.replies.begin(), c.replies.end());
    FakeNntpServer server;
    test_support::startFakeNntpServer(server, {script});
    NntpSession session;
    NntpSettings settings = settingsFor(server);
    settings.link.timeoutMs = 1000;
    ASSERT_TRUE(nntpConnect(session, settings)) << c.name;
    const NntpResult result = nntpPost(session, article);
    EXPECT_EQ(result == NntpResult::Ok, c.posted) << c.name << ": " << session.problem;
    if (!c.posted) {
      EXPECT_NE(session.problem.find(c.problem), std::string::npos)
          << c.name << ": " << session.problem;
    }
    EXPECT_EQ(session.link.fd >= 0, c.usable) << c.name;
    nntpQuit(session);
    test_support::stopFakeNntpServer(server);
    const std::vector<std::string> commands = test_support::fakeServerCommands(server);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "POST"), 1) << c.name;
    if (c.replies.front().starts_with("340")) {
      EXPECT_NE(std::find(commands.begin(), commands.end(), "..dot first"), commands.end())
          << c.name;
      EXPECT_NE(std::find(commands.begin(), commands.end(), "."), commands.end()) << c.name;
    }
  }
}
