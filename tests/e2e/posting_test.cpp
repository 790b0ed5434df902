// Callers posting: a follow-up typed in the real rnano through the pty relay
// and posted by NNTP POST to a private INN (with and without a login) or
// handed to INN's inews, read back with ARTICLE and parsed strictly; the
// headers a caller may not set, a forged From:, the day's post limit; a
// server that refuses or fails; and a site without a poster, where f shows
// the article again and no server sees a POST. The uux route, 8-bit text and
// the console's poster are in posting_routes_test.cpp.
#include <sys/stat.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "mail_peers.h"
#include "posting.h"
#include "scripted.h"
#include "site.h"
#include "support/inn_server.h"
#include "support/test_inputs.h"

using namespace e2e;
using test_support::InnServer;

namespace {

/// The group as the tests here name it.
const std::string& Group = PostGroup;

}  // namespace

TEST(Posting, AFollowUpTypedInRnanoIsPostedToInnWithAndWithoutALogin) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  VANTREL_NEEDS_TOOL(pythonMissing());
  for (bool login : {false, true}) {
    auto inn = login ? innWithFollowedUp("alice", "right horse battery") : innWithFollowedUp();
    VANTREL_NEEDS_INN(*inn);
    Site site = postingSite("nntp");
    if (login) {
      site.setStatic("poster: nntp\r\nnntpuser: alice\r\nnntppassfile: " + site.path("nntp.pass") +
                     "\r\n");
      site.write("nntp.pass", "right horse battery\n");
      ::chmod(site.path("nntp.pass").c_str(), 0600);
    }
    auto p = launch(doorOf(site, test_support::innReaderAddress(*inn)));
    ASSERT_TRUE(openFollowupInRnano(*p)) << screenText(*p) << stderrText(*p);
    ASSERT_TRUE(typeAndLeave(*p, "Typed in rnano for the group.")) << screenText(*p);
    ASSERT_TRUE(postAndSee(*p, Posted)) << screenText(*p) << stderrText(*p);
    EXPECT_EQ(quitAll(*p), 0) << tail(p->output);
    const std::string id = loggedMessageId(*p);
    ASSERT_FALSE(id.empty()) << stderrText(*p);
    EXPECT_NE(stderrText(*p).find("post by alice to comp.misc " + id + " via nntp: posted"),
              std::string::npos)
        << stderrText(*p);
    const std::string article = articleFromServer(inn->readerPort, id, login ? "alice" : "",
                                                  login ? "right horse battery" : "");
    ASSERT_FALSE(article.empty()) << (login ? "login" : "no login");
    EXPECT_NE(article.find("\nReferences: <w0@far.example.com> <w1@far.example.com>\n"),
              std::string::npos)
        << article;
    EXPECT_NE(article.find("\nSubject: Re: widgets\n"), std::string::npos) << article;
    EXPECT_NE(article.find("From: alice@scratch.example.org ("), std::string::npos) << article;
    EXPECT_NE(article.find("\nMessage-ID: " + id + "\n"), std::string::npos) << article;
    EXPECT_TRUE(id.ends_with("@scratch.example.org>")) << id;
    EXPECT_TRUE(
        std::regex_search(article, std::regex("\nDate: [A-Z][a-z]{2}, [0-9]{1,2} [A-Z][a-z]{2} "
                                              "20[0-9]{2} [0-9:]{8} [-+][0-9]{4}\n")))
        << article;
    EXPECT_NE(article.find("\n> So are wheels.\nTyped in rnano for the group.\n"),
              std::string::npos)
        << article;
    EXPECT_NE(article.find("\nUser-Agent: vantrel/0.9\n"), std::string::npos) << article;
    EXPECT_EQ(strictMailProblems(article, true), "") << article;
    // The outbox has the copy; the day's count has the post.
    EXPECT_NE(site.read("spool/outbox/news.1").find("Typed in rnano for the group."),
              std::string::npos);
    EXPECT_EQ(site.read("user/alice/postcount").substr(10), " 1\r\n");
  }
}

TEST(Posting, AFollowUpHandedToInewsReachesInn) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  // inews takes the server from inn.conf (or NNTPSERVER, which it reads
  // as a bare host name: the site names its reading server in the static
  // file) and its port from -p.
  Site site = postingSite("inews", "inews: /usr/lib/news/bin/inews\r\ninews-options: -p " +
                                       std::to_string(inn->readerPort) + "\r\nnntpserver: " +
                                       test_support::innReaderAddress(*inn) + "\r\n");
  site.write("inn.conf", readFileText(inn->dir + "/inn/etc/inn.conf") + "server: 127.0.0.1\n");
  Launch how = doorOf(site, "");
  how.env.push_back("INNCONF=" + site.path("inn.conf"));
  auto p = launch(how);
  ASSERT_TRUE(openFollowupInRnano(*p)) << screenText(*p) << stderrText(*p);
  ASSERT_TRUE(typeAndLeave(*p, "Handed to inews.")) << screenText(*p);
  ASSERT_TRUE(postAndSee(*p, Posted)) << screenText(*p) << stderrText(*p);
  EXPECT_EQ(quitAll(*p), 0) << tail(p->output);
  const std::string id = loggedMessageId(*p);
  ASSERT_FALSE(id.empty()) << stderrText(*p);
  const std::string article = articleFromServer(inn->readerPort, id);
  EXPECT_NE(article.find("\nReferences: <w0@far.example.com> <w1@far.example.com>\n"),
            std::string::npos)
      << article;
  EXPECT_NE(article.find("scratch.example.org!not-for-mail"), std::string::npos) << article;
  EXPECT_NE(article.find("\nHanded to inews.\n"), std::string::npos) << article;
  // What vantrel handed over parses strictly (inews adds a Sender: of its
  // own for the account it runs under).
  const std::string sent = site.read("spool/outbox/news.1");
  EXPECT_EQ(strictMailProblems(sent, true), "") << sent;
}

namespace {

/// The articles the server files in the group now.
std::size_t articlesOnServer(const InnServer& inn) {
  return test_support::innArticleNumbers(inn, Group).size();
}

}  // namespace

TEST(Posting, HeadersACallerMayNotSetAreRefusedByNameAndTheTextKept) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  const char* cases[] = {
      "Approved: moderator@far.example.com", "Control: cancel <w1@far.example.com>",
      "Supersedes: <w1@far.example.com>",    "Sender: bob@far.example.com",
      "From: bob@far.example.com",           "NNTP-Posting-Host: far.example.com"};
  for (const char* header : cases) {
    Site site = postingSite("nntp");
    auto p = launch(doorOf(site, test_support::innReaderAddress(*inn)));
    ASSERT_TRUE(openFollowupInRnano(*p)) << header << screenText(*p);
    ASSERT_TRUE(typeAndLeave(*p, "My own words.", header)) << header << screenText(*p);
    const std::string name = std::string(header).substr(0, std::string(header).find(':') + 1);
    const std::string words = name == "From:" ? "a second From: may not be posted"
                                              : name + " may not be posted - remove it";
    EXPECT_TRUE(postAndSee(*p, words)) << header << screenText(*p);
    EXPECT_EQ(quitAll(*p), 0) << header << tail(p->output);
    EXPECT_EQ(articlesOnServer(*inn), 1u) << header;
    const std::string kept = site.read("tmp/alice.pst");
    EXPECT_NE(kept.find(std::string(header) + "\r\n"), std::string::npos) << header << kept;
    EXPECT_NE(kept.find("My own words."), std::string::npos) << header;
    EXPECT_EQ(stderrText(*p).find("post by alice"), std::string::npos) << header;
  }
}

TEST(Posting, AForgedFromIsPutBackWithTheNotice) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  Site site = postingSite("nntp");
  auto p = launch(doorOf(site, test_support::innReaderAddress(*inn)));
  ASSERT_TRUE(openFollowupInRnano(*p)) << screenText(*p);
  // ^K cuts the From: line rnano starts on; the forged one takes its place.
  send(*p, "\x0b");
  ASSERT_TRUE(typeAndLeave(*p, "Not really Bob.", "From: Bob Jones <bob@far.example.com>"))
      << screenText(*p);
  std::size_t from = p->output.size();
  send(*p, "p");
  ASSERT_TRUE(waitForOutput(*p, "has been changed back", 15000, from)) << screenText(*p);
  from = p->output.size();
  send(*p, " ");
  ASSERT_TRUE(waitForOutput(*p, Posted, 30000, from)) << screenText(*p) << stderrText(*p);
  EXPECT_EQ(quitAll(*p), 0);
  const std::string article = articleFromServer(inn->readerPort, loggedMessageId(*p));
  EXPECT_NE(article.find("\nFrom: alice@scratch.example.org (Alice Smith)\n"), std::string::npos)
      << article;
  EXPECT_EQ(article.find("bob@far.example.com>\n"), std::string::npos) << article;
}

TEST(Posting, APostOverTheDaysLimitIsRefused) {
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  Site site = postingSite("nntp", "postlimit: 0\r\n");
  auto p = launch(doorOf(site, test_support::innReaderAddress(*inn)));
  ASSERT_TRUE(waitForScreen(*p, "widgets", 30000));
  send(*p, "a ");
  ASSERT_TRUE(waitForScreen(*p, "So are wheels.", 15000));
  send(*p, "f");
  EXPECT_TRUE(waitForScreen(*p, "daily post limit (0) reached - nothing posted", 15000))
      << screenText(*p);
  send(*p, " n");
  send(*p, "Q");
  EXPECT_EQ(waitExit(*p, 30000), 0);
  EXPECT_FALSE(site.exists("tmp/alice.pst"));
  EXPECT_EQ(articlesOnServer(*inn), 1u);
}

TEST(Posting, WithoutAPosterFShowsTheArticleAgain) {
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  for (const char* route : {"", "off"}) {
    Site site = postingSite(route);
    auto p = launch(doorOf(site, test_support::innReaderAddress(*inn)));
    ASSERT_TRUE(waitForScreen(*p, "widgets", 30000));
    send(*p, "a ");
    ASSERT_TRUE(waitForScreen(*p, "So are wheels.", 15000));
    const std::size_t from = p->output.size();
    send(*p, "f");
    EXPECT_TRUE(waitForOutput(*p, "So are wheels.", 15000, from)) << route;
    send(*p, "?");
    EXPECT_TRUE(waitForScreen(*p, "f - followup (in netnews) (not yet)", 15000)) << screenText(*p);
    send(*p, " n");
    send(*p, "Q");
    EXPECT_EQ(waitExit(*p, 30000), 0) << route;
    EXPECT_FALSE(site.exists("tmp/alice.pst")) << route;
    EXPECT_EQ(p->output.find("alice.pst"), std::string::npos) << route;
    EXPECT_EQ(articlesOnServer(*inn), 1u) << route;
  }
}

TEST(Posting, NntpPostingWithoutANewsServerIsRefusedAtStartUp) {
  Site site = postingSite("nntp");
  auto p = launch(doorOf(site, ""));
  EXPECT_NE(waitExit(*p, 30000), 0);
  EXPECT_NE(p->output.find("poster nntp in the static file needs a news server"), std::string::npos)
      << tail(p->output);
}

TEST(Posting, AServerThatRefusesLeavesTheTextKept) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  // Readers of this server may read but not post: nnrpd answers POST with 440.
  const std::string readers = inn->dir + "/inn/etc/readers.conf";
  std::string conf = readFileText(readers);
  conf = std::regex_replace(conf, std::regex("access: RP"), "access: R");
  FILE* out = std::fopen(readers.c_str(), "w");
  std::fputs(conf.c_str(), out);
  std::fclose(out);
  Site site = postingSite("nntp");
  auto p = launch(doorOf(site, test_support::innReaderAddress(*inn)));
  ASSERT_TRUE(openFollowupInRnano(*p)) << screenText(*p);
  ASSERT_TRUE(typeAndLeave(*p, "Nobody will read this.")) << screenText(*p);
  ASSERT_TRUE(postAndSee(*p, Kept)) << screenText(*p);
  EXPECT_EQ(quitAll(*p), 0);
  EXPECT_NE(stderrText(*p).find("via nntp: not posted"), std::string::npos) << stderrText(*p);
  EXPECT_NE(stderrText(*p).find("440"), std::string::npos) << stderrText(*p);
  EXPECT_NE(site.read("tmp/alice.pst").find("Nobody will read this."), std::string::npos);
  EXPECT_EQ(articlesOnServer(*inn), 1u);
  EXPECT_FALSE(site.exists("spool/outbox/news.1"));
  // The post that did not go is not counted.
  EXPECT_EQ(site.read("user/alice/postcount").substr(10), " 0\r\n");
}

// F on the selection screen starts a new article in the group, with an empty
// Subject: that must be filled in before it is posted; the help page names F.
TEST(Posting, FOnTheSelectionScreenPostsANewArticleOnceItHasASubject) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  Site site = postingSite("nntp");
  auto p = launch(doorOf(site, test_support::innReaderAddress(*inn)));
  ASSERT_TRUE(waitForScreen(*p, "widgets", 30000));
  send(*p, "?");
  ASSERT_TRUE(waitForScreen(*p, "F   - post a new article to this group")) << screenText(*p);
  send(*p, " ");
  ASSERT_TRUE(waitForScreen(*p, "widgets"));
  send(*p, "F");
  ASSERT_TRUE(waitForScreen(*p, "alice.pst", 15000)) << screenText(*p);
  EXPECT_TRUE(waitForScreen(*p, "Newsgroups: comp.misc")) << screenText(*p);
  ASSERT_TRUE(typeAndLeave(*p, "A new thread.")) << screenText(*p);
  ASSERT_TRUE(postAndSee(*p, "Subject: is empty - fill it in - nothing posted")) << screenText(*p);
  EXPECT_EQ(articlesOnServer(*inn), 1u);
  // e: the editor again; two lines down (to Subject:), its end, the subject.
  send(*p, " ");
  std::size_t from = p->output.size();
  send(*p, "e");
  ASSERT_TRUE(waitForOutput(*p, "alice.pst", 15000, from)) << screenText(*p);
  send(*p,
       "\x1b[B\x1b[B\x05"
       "A new topic");
  ASSERT_TRUE(typeAndLeave(*p, "")) << screenText(*p);
  ASSERT_TRUE(postAndSee(*p, Posted)) << screenText(*p) << stderrText(*p);
  send(*p, " ");
  send(*p, "Q");
  EXPECT_EQ(waitExit(*p, 30000), 0) << tail(p->output);
  const std::string article = articleFromServer(inn->readerPort, loggedMessageId(*p));
  EXPECT_NE(article.find("\nSubject: A new topic\n"), std::string::npos) << article;
  EXPECT_NE(article.find("\nNewsgroups: comp.misc\n"), std::string::npos) << article;
  EXPECT_EQ(article.find("\nReferences:"), std::string::npos) << article;
  EXPECT_NE(article.find("\nA new thread.\n"), std::string::npos) << article;
}
