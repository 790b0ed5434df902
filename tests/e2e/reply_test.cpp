// Mail replies as a reader makes them from the pager: the Reply-To: prompt,
// the editor run on the reply file, the send, edit or quit question, and the
// mail job and outbox copy that "s" leaves in the spool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

const std::string Group = "comp.misc";
const std::string OwnFrom = "From: alice@scratch.example.org (Alice Smith)";

const std::vector<std::string> ArticleLines = {"From: Bob Jones <bob@far.example.com>",
                                               "Newsgroups: " + Group,
                                               "Subject: widgets",
                                               "Message-ID: <w1@far.example.com>",
                                               "Date: Mon, 5 Jun 1995 12:34:56 GMT",
                                               "",
                                               "Widgets are round.",
                                               "",
                                               "So are wheels."};

// A site with one article to reply to and an editor script that logs each
// file it is given and then runs the shell commands of `edit` on it ($last).
Site replySite(const std::string& edit = "") {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  site.write(Site::groupPath(Group) + "/1", joinLines(ArticleLines, "\n"));
  writeScript(site, "bin/edit.sh",
              "for f; do last=\"$f\"; done\n"
              "echo \"$last\" >> \"" +
                  site.path("edit.log") + "\"\n" + edit + "\n");
  return site;
}

// Starts a profile with the site's editor, selects the article and waits for
// the pager to show it.
std::unique_ptr<Program> openArticle(const Site& site, bool door) {
  auto program = launch(profileLaunch(site, door, {"-e", site.path("bin/edit.sh")}));
  EXPECT_TRUE(waitForScreen(*program, "widgets")) << program->output;
  send(*program, "a ");
  EXPECT_TRUE(waitForScreen(*program, "So are wheels.")) << screenText(*program);
  return program;
}

// r, the answer at the Reply-To: prompt, then waits for the question.
void startReply(Program& p, const std::string& answer) {
  send(p, "r");
  ASSERT_TRUE(waitForScreen(p, "Reply-To:")) << screenText(p);
  ASSERT_TRUE(sendAndWaitFor(p, answer + "\r", SendQuestion)) << screenText(p);
}

// Answers the notice that the reply was sent.
void confirmSent(Program& p) {
  ASSERT_TRUE(waitForOutput(p, SentNotice)) << screenText(p);
  EXPECT_EQ(screenRow(p, p.rows - 2), "reply sent - press any key");
  send(p, " ");
}

// Leaves the article shown again and waits for the program to end.
void finish(Program& p) {
  ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, 1) == ArticleLines[0]; })) << screenText(p);
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0) << screenText(p);
}

}  // namespace

TEST(Reply, EmptyAnswerMailsTheAuthorThroughTheSmartHost) {
  for (bool door : {true, false}) {
    Site site = replySite();
    auto p = openArticle(site, door);
    startReply(*p, "");
    ASSERT_TRUE(sendAndWaitFor(*p, "s", "send"));
    confirmSent(*p);
    finish(*p);

    EXPECT_EQ(site.read("edit.log"), site.path("tmp/alice.mai") + "\n");
    const std::string reply = site.read("tmp/alice.mai");
    EXPECT_NE(reply.find("\r\nTo: bob@far.example.com (Bob Jones)\r\nSubject: Re: widgets\r\n" +
                         OwnFrom + "\r\n"),
              std::string::npos)
        << reply;
    EXPECT_NE(reply.find("\r\nIn-Reply-To: <w1@far.example.com>\r\n"), std::string::npos);
    EXPECT_NE(reply.find("\r\nIn comp.misc you write:\r\n\r\n> Widgets are round.\r\n> \r\n"
                         "> So are wheels.\r\n"),
              std::string::npos)
        << reply;
    EXPECT_EQ(
        site.read("spool/hub/0041.XQT"),
        "U alice scratch\nZ\nF D.scratch0041\nI D.scratch0041\nC rmail bob@far.example.com\n");
    std::string data = site.read("spool/hub/0041.DAT");
    EXPECT_EQ(data.find('\r'), std::string::npos);
    EXPECT_EQ(data.rfind("From alice  ", 0), 0u);
    EXPECT_TRUE(site.exists("spool/hub/0041.cmd"));
    EXPECT_EQ(site.read("waffle/system/seqf"), "0042\r\n");
    std::string copy = site.read("spool/outbox/far.1");
    EXPECT_EQ(copy.find("Received:"), std::string::npos);
    EXPECT_NE(copy.find("\r\nTo: bob@far.example.com (Bob Jones)\r\n"), std::string::npos);
  }
}

TEST(Reply, FromLineChangedByAnUntrustedCallerIsSentRestored) {
  const std::string edit =
      "sed -i 's/^From: alice@scratch.example.org (Alice Smith)/From: mallory@evil/' \"$last\"";
  for (bool door : {true, false}) {
    Site site = replySite(edit);
    auto p = openArticle(site, door);
    startReply(*p, "");
    std::size_t from = p->output.size();
    send(*p, "s");
    ASSERT_TRUE(waitForOutput(*p, "send", 10000, from));
    confirmSent(*p);
    finish(*p);
    const std::string shown = p->output.substr(from);
    std::string data = site.read("spool/hub/0041.DAT");
    std::string copy = site.read("spool/outbox/far.1");
    EXPECT_NE(site.read("tmp/alice.mai").find("\nFrom: mallory@evil"), std::string::npos);
    if (door) {
      // The door's caller is not trusted.
      EXPECT_EQ(occurrences(shown, "From: line was changed from"), 1) << shown;
      EXPECT_NE(shown.find("From: mallory@evil to"), std::string::npos);
      EXPECT_NE(data.find("\n" + OwnFrom + "\n"), std::string::npos) << data;
      EXPECT_EQ(data.find("mallory"), std::string::npos);
      EXPECT_EQ(copy.find("mallory"), std::string::npos);
    } else {
      EXPECT_EQ(shown.find("From: line was changed from"), std::string::npos);
      EXPECT_NE(data.find("\nFrom: mallory@evil\n"), std::string::npos) << data;
      EXPECT_NE(copy.find("\r\nFrom: mallory@evil\r\n"), std::string::npos);
    }
  }
}

TEST(Reply, UntrustedCallerWhoDeletesTheTraceLinesKeepsTheHeader) {
  // The editor takes out lines 2 to 4; the program's own go out in their place.
  Site site = replySite("sed -i '2,4d' \"$last\"");
  auto p = openArticle(site, true);
  startReply(*p, "");
  ASSERT_TRUE(sendAndWaitFor(*p, "s", "send"));
  confirmSent(*p);
  finish(*p);
  const std::string data = site.read("spool/hub/0041.DAT");
  EXPECT_NE(data.find("\nReceived: by scratch.example.org (vantrel)\n       via UUCP; "),
            std::string::npos)
      << data;
  EXPECT_NE(data.find("\n       for bob@far.example.com\nTo: bob@far.example.com (Bob Jones)\n"
                      "Subject: Re: widgets\n" +
                      OwnFrom + "\n"),
            std::string::npos)
      << data;
  EXPECT_NE(site.read("spool/outbox/far.1").find("\r\nTo: bob@far.example.com (Bob Jones)\r\n"),
            std::string::npos);
}

TEST(Reply, QuitSendsNothingAndOnlySEOrQAnswerTheQuestion) {
  Site site = replySite();
  auto p = openArticle(site, true);
  startReply(*p, "carol@near.example");
  std::size_t from = p->output.size();
  send(*p, "xS");
  ASSERT_TRUE(
      waitUntil(*p, [&] { return occurrences(p->output.substr(from), SendQuestion) == 2; }));
  send(*p, "e");
  ASSERT_TRUE(
      waitUntil(*p, [&] { return occurrences(p->output.substr(from), SendQuestion) == 3; }));
  EXPECT_EQ(site.read("edit.log"),
            site.path("tmp/alice.mai") + "\n" + site.path("tmp/alice.mai") + "\n");
  send(*p, "q");
  ASSERT_TRUE(waitForOutput(*p, "quit", 10000, from));
  finish(*p);

  const std::string reply = site.read("tmp/alice.mai");
  EXPECT_NE(reply.find("\r\nTo: carol@near.example\r\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("\r\nIn comp.misc it is written:\r\n"), std::string::npos);
  EXPECT_EQ(site.read("waffle/system/seqf"), "0041\r\n");
  EXPECT_FALSE(site.exists("spool/hub/0041.cmd"));
  EXPECT_FALSE(site.exists("spool/outbox/near.1"));
}

TEST(Reply, ForwardFileRedirectsALocalUser) {
  Site site = replySite();
  site.write("user/bob/forward", "bob@elsewhere.example\r\n");
  auto p = openArticle(site, true);
  startReply(*p, "bob");
  send(*p, "s");
  confirmSent(*p);
  finish(*p);
  EXPECT_NE(site.read("tmp/alice.mai")
                .find("\r\n       for bob@elsewhere.example\r\nTo: bob@elsewhere.example\r\n"),
            std::string::npos);
  EXPECT_NE(site.read("spool/hub/0041.XQT").find("\nC rmail bob@elsewhere.example\n"),
            std::string::npos);
  EXPECT_TRUE(site.exists("spool/outbox/elsewher.1"));
}

TEST(Reply, AddressThatCannotBeUsedIsNotSent) {
  for (const char* answer : {"-oi x@y", "carol"}) {
    Site site = replySite();
    site.write("user/carol/forward", "");  // forwards to an empty address
    auto p = openArticle(site, true);
    startReply(*p, answer);
    std::size_t from = p->output.size();
    send(*p, "s");
    ASSERT_TRUE(waitForOutput(*p, RefusedNotice, 10000, from)) << answer;
    send(*p, "!");
    finish(*p);
    EXPECT_EQ(site.read("waffle/system/seqf"), "0041\r\n") << answer;
    EXPECT_FALSE(site.exists("spool/hub/0041.XQT")) << answer;
  }
}
