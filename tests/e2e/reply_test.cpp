// Mail replies as a reader makes them from the pager: the Reply-To: prompt,
// the editor run on the reply file, the send, edit or quit question, and the
// mail job and outbox copy that "s" leaves in the spool, or the reply that a
// real Taylor uux or postfix sendmail takes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "driver.h"
#include "mail_peers.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/test_inputs.h"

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

// Starts a profile with the site's editor (and the extra environment),
// selects the article and waits for the pager to show it.
std::unique_ptr<Program> openArticle(const Site& site, bool door,
                                     const std::vector<std::string>& extraEnv = {}) {
  Launch how = profileLaunch(site, door, {"-e", site.path("bin/edit.sh")});
  how.env.insert(how.env.end(), extraEnv.begin(), extraEnv.end());
  auto program = launch(how);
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

// Answers the Reply-To: question with an address that cannot be used: it is
// refused at once, before the editor opens, and nothing is written or sent.
void refuseReply(Program& p, const std::string& answer) {
  send(p, "r");
  ASSERT_TRUE(waitForScreen(p, "Reply-To:")) << screenText(p);
  ASSERT_TRUE(sendAndWaitFor(p, answer + "\r", RefusedNotice)) << screenText(p);
  EXPECT_EQ(p.output.find(SendQuestion), std::string::npos) << answer;
  send(p, "!");
}

// Answers the notice that the reply was handed to a mail program, or
// (queued) that it waits in the spool.
void confirmSent(Program& p, int timeoutMs = 10000, bool queued = false) {
  const std::string& notice = queued ? QueuedNotice : SentNotice;
  ASSERT_TRUE(waitForOutput(p, notice, timeoutMs)) << screenText(p);
  EXPECT_EQ(screenRow(p, p.rows - 2), notice.substr(0, notice.size() - 1));
  send(p, " ");
}

// The same for a reply queued in the spool.
void confirmQueued(Program& p, int timeoutMs = 10000) { confirmSent(p, timeoutMs, true); }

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
    confirmQueued(*p);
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
    confirmQueued(*p);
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
  confirmQueued(*p);
  finish(*p);
  const std::string data = site.read("spool/hub/0041.DAT");
  EXPECT_NE(data.find("\nReceived: by scratch.example.org (vantrel) via UUCP\n"
                      "       for <bob@far.example.com>;\n       "),
            std::string::npos)
      << data;
  EXPECT_NE(
      data.find("\nTo: bob@far.example.com (Bob Jones)\nSubject: Re: widgets\n" + OwnFrom + "\n"),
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
  confirmQueued(*p);
  finish(*p);
  EXPECT_NE(site.read("tmp/alice.mai").find("\r\n       for <bob@elsewhere.example>;\r\n"),
            std::string::npos);
  EXPECT_NE(site.read("spool/hub/0041.XQT").find("\nC rmail bob@elsewhere.example\n"),
            std::string::npos);
  EXPECT_TRUE(site.exists("spool/outbox/elsewher.1"));
}

// An option for the mailer, or a local name forwarding to nothing, is
// refused as soon as it is typed: the editor never opens.
TEST(Reply, AddressThatCannotBeUsedIsNotSent) {
  for (const char* answer : {"-oi x@y", "carol"}) {
    Site site = replySite();
    site.write("user/carol/forward", "");  // forwards to an empty address
    auto p = openArticle(site, true);
    refuseReply(*p, answer);
    finish(*p);
    EXPECT_EQ(site.read("waffle/system/seqf"), "0041\r\n") << answer;
    EXPECT_FALSE(site.exists("spool/hub/0041.XQT")) << answer;
  }
}

TEST(Reply, ArticleWithACtrlZInItsSubjectIsShownAndRepliedToWhole) {
  Site site = replySite();
  std::vector<std::string> lines = ArticleLines;
  lines[2] = "Subject: wid\x1agets";
  site.write(Site::groupPath(Group) + "/1", joinLines(lines, "\n"));
  // The pager shows the body, which it once cut at the Ctrl-Z (shown as a
  // stand-in on the screen).
  auto p = launch(profileLaunch(site, true, {"-e", site.path("bin/edit.sh")}));
  ASSERT_TRUE(waitForScreen(*p, "wid?gets")) << p->output;
  send(*p, "a ");
  ASSERT_TRUE(waitForScreen(*p, "So are wheels.")) << screenText(*p);
  startReply(*p, "");
  ASSERT_TRUE(sendAndWaitFor(*p, "s", "send"));
  confirmQueued(*p);
  finish(*p);
  const std::string data = site.read("spool/hub/0041.DAT");
  EXPECT_NE(data.find("\nSubject: Re: wid gets\n"), std::string::npos) << data;
  EXPECT_NE(data.find("\n> Widgets are round.\n> \n> So are wheels.\n"), std::string::npos) << data;
}

TEST(Reply, LinksAtTheReplyFileAndTheBackupsLeaveTheirTargetsAlone) {
  Site site = replySite();
  site.setKill({"Subject: spam"});
  site.write("precious", "not to be overwritten\n");
  for (const char* name : {"tmp/alice.mai", "user/alice/join.bak", "user/alice/kill.bak"})
    ASSERT_EQ(::symlink(site.path("precious").c_str(), site.path(name).c_str()), 0) << name;
  auto p = openArticle(site, true);
  startReply(*p, "");
  ASSERT_TRUE(sendAndWaitFor(*p, "s", "send"));
  confirmQueued(*p);
  finish(*p);
  EXPECT_EQ(site.read("precious"), "not to be overwritten\n");
  EXPECT_NE(site.read("tmp/alice.mai").find("\r\n> So are wheels.\r\n"), std::string::npos);
  EXPECT_EQ(site.read("user/alice/join.bak"), "comp.misc 0\r\n");
  EXPECT_EQ(site.read("user/alice/kill.bak"), "Subject: spam\r\n");
  EXPECT_TRUE(site.exists("spool/hub/0041.cmd"));
}

TEST(Reply, ReplyLargerThanTheSiteLimitIsRefusedAndKept) {
  // Two megabytes of the caller's own lines, against the 1 MB default.
  Site site = replySite(
      "awk 'BEGIN { for (i = 0; i < 65536; i++) printf \"%031d\\r\\n\", i }' >> \"$last\"");
  auto p = openArticle(site, true);
  startReply(*p, "");
  ASSERT_TRUE(
      sendAndWaitFor(*p, "s", "reply longer than 1048576 bytes - nothing sent - press any key"));
  // Back at the question: the reply can be edited again, or left.
  ASSERT_TRUE(sendAndWaitFor(*p, "x", SendQuestion));
  ASSERT_TRUE(sendAndWaitFor(*p, "q", "quit"));
  finish(*p);
  EXPECT_EQ(site.read("waffle/system/seqf"), "0041\r\n");
  EXPECT_FALSE(site.exists("spool/hub/0041.XQT"));
  EXPECT_GT(site.read("tmp/alice.mai").size(), 2u * 1024 * 1024);
}

// A reply to a huge article does not fill the temporary folder: the quote
// stops at the reply limit, the caller is told, and the reply can be sent.
TEST(Reply, QuoteOfAHugeArticleStopsAtTheReplyLimit) {
  Site site = replySite();
  site.setStatic("replylimit: 4k\r\n");
  std::vector<std::string> lines = ArticleLines;
  for (int i = 0; i < 2000; ++i) lines.push_back("line " + std::to_string(i));
  lines.push_back(std::string(3 * 1024 * 1024, 'x'));  // one line of 3 MB
  site.write(Site::groupPath(Group) + "/1", joinLines(lines, "\n"));
  site.write("user/alice/mailsig", "Alice\r\n");
  auto p = openArticle(site, true);
  send(*p, "r");
  ASSERT_TRUE(waitForScreen(*p, "Reply-To:")) << screenText(*p);
  ASSERT_TRUE(
      sendAndWaitFor(*p, "\r", "quote cut at the reply limit of 4096 bytes - press any key"))
      << screenText(*p);
  ASSERT_TRUE(sendAndWaitFor(*p, " ", SendQuestion)) << screenText(*p);
  const std::string reply = site.read("tmp/alice.mai");
  EXPECT_LE(reply.size(), 4096u);
  EXPECT_NE(reply.find("\r\n> line 0\r\n"), std::string::npos) << reply;
  EXPECT_TRUE(reply.ends_with("\r\n-- Alice\r\n")) << reply;
  send(*p, "s");
  confirmQueued(*p);
  finish(*p);
  EXPECT_TRUE(site.exists("spool/hub/0041.cmd"));
}

// A caller who is not trusted sends at most "maillimit" replies a day; the
// console's trusted caller is not counted.
TEST(Reply, UntrustedCallerSendsNoMoreThanTheDailyLimit) {
  Site site = replySite();
  site.setStatic("maillimit: 1\r\n");
  auto p = openArticle(site, true);
  startReply(*p, "");
  send(*p, "s");
  confirmQueued(*p);
  ASSERT_TRUE(waitUntil(*p, [&] { return screenRow(*p, 1) == ArticleLines[0]; }));
  send(*p, "r");
  ASSERT_TRUE(waitForScreen(*p, "daily reply limit (1) reached - nothing sent - press any key"))
      << screenText(*p);
  send(*p, " ");
  finish(*p);
  EXPECT_TRUE(site.exists("spool/hub/0041.cmd"));
  EXPECT_FALSE(site.exists("spool/hub/0042.cmd"));
  const std::string count = site.read("user/alice/mailcount");
  EXPECT_TRUE(count.ends_with(" 1\r\n")) << count;

  // The limit is reached, but the console's caller is trusted.
  site.setJoin({Group + " 0"});
  auto console = openArticle(site, false);
  startReply(*console, "");
  send(*console, "s");
  confirmQueued(*console);
  finish(*console);
  EXPECT_TRUE(site.exists("spool/hub/0042.cmd"));
  EXPECT_EQ(site.read("user/alice/mailcount"), count);
}

TEST(Reply, TenMegabyteReplyIsSentWithBoundedMemory) {
  // Ten megabytes of empty lines, a limit that lets them go.
  Site site =
      replySite("awk 'BEGIN { for (i = 0; i < 5242880; i++) printf \"\\r\\n\" }' >> \"$last\"");
  site.setStatic("replylimit: 16m\r\n");
  auto p = openArticle(site, true);
  send(*p, "r");
  ASSERT_TRUE(waitForScreen(*p, "Reply-To:")) << screenText(*p);
  // Writing ten megabytes may take a while in the sanitizer build.
  ASSERT_TRUE(sendAndWaitFor(*p, "\r", SendQuestion)) << screenText(*p);
  std::size_t from = p->output.size();
  send(*p, "s");
  ASSERT_TRUE(waitForOutput(*p, "send", 120000, from));
  confirmQueued(*p, 120000);
  ASSERT_TRUE(waitUntil(
      *p, [&] { return screenRow(*p, 1) == ArticleLines[0]; }, 120000));
  finish(*p);
  const std::string data = site.read("spool/hub/0041.DAT");
  EXPECT_GT(data.size(), 5u * 1024 * 1024);
  EXPECT_GT(site.read("spool/outbox/far.1").size(), 10u * 1024 * 1024);
  const long limitKb = sanitizerBuild() ? memoryLimitKb() : 16 * 1024;
  std::printf("10 MB reply: peak resident memory %ld kB (program and editor)\n", peakMemoryKb(*p));
  EXPECT_LT(peakMemoryKb(*p), limitKb);
}

// With "mailer: uux" the real uux queues the reply as Taylor UUCP's own job,
// and the smart host's uuxqt runs rmail for the recipient with the text of
// the spool form's data file: on this system, and, where this account may
// run uucico, after uucico carried the job to the smart host.
TEST(Reply, UuxHandsTheReplyToTaylorUucp) {
  // Without Taylor UUCP nothing can be tried; an account that may not run
  // uucico leaves its route out.
  VANTREL_NEEDS_TOOL(taylorUucpMissing(UucpRoute::Local));
  for (UucpRoute route : taylorRoutesHere()) {
    TaylorUucp uucp;
    makeTaylorUucp(uucp, route);
    Site site = replySite();
    site.setStatic("mailer: uux\r\nmailer-options: -I " + uucp.config + "\r\n");
    auto p = openArticle(site, true);
    startReply(*p, "");
    ASSERT_TRUE(sendAndWaitFor(*p, "s", "send"));
    confirmSent(*p);
    finish(*p);
    EXPECT_EQ(stderrText(*p).find("not sent"), std::string::npos) << stderrText(*p);
    EXPECT_FALSE(site.exists("spool/hub/0041.cmd"));
    EXPECT_EQ(site.read("waffle/system/seqf"), "0041\r\n");
    EXPECT_EQ(uucp.queuedJobs().size(), 1u) << uucp.logs();

    ASSERT_EQ(uucp.deliver(), "") << uucp.logs();
    EXPECT_EQ(uucp.rmailRuns(), std::vector<std::string>{"bob@far.example.com"}) << uucp.logs();
    const std::string text = uucp.rmailInput();
    EXPECT_EQ(text.rfind("From alice  ", 0), 0u) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(
        text.find("\nTo: bob@far.example.com (Bob Jones)\nSubject: Re: widgets\n" + OwnFrom + "\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("\n> So are wheels.\n"), std::string::npos) << text;
    EXPECT_NE(site.read("spool/outbox/far.1").find("\r\nTo: bob@far.example.com (Bob Jones)\r\n"),
              std::string::npos);
  }
}

// With "mailer: sendmail" postfix's own sendmail accepts the reply into its
// queue, from alice at the node for the recipient, and the message it holds
// starts with the trace header and has no defect under a strict parse.
TEST(Reply, SendmailHandsTheReplyToPostfix) {
  VANTREL_NEEDS_TOOL(postfixMissing());
  VANTREL_NEEDS_TOOL(pythonMissing());
  PostfixQueue queue;
  makePostfixQueue(queue);
  Site site = replySite();
  site.setStatic("mailer: sendmail\r\n");
  auto p = openArticle(site, true, {queue.environmentEntry()});
  startReply(*p, "");
  ASSERT_TRUE(sendAndWaitFor(*p, "s", "send"));
  confirmSent(*p);
  finish(*p);
  EXPECT_EQ(stderrText(*p).find("not sent"), std::string::npos) << stderrText(*p);
  EXPECT_FALSE(site.exists("spool/hub/0041.cmd"));
  const std::vector<std::string> queued = queue.queuedFiles();
  ASSERT_EQ(queued.size(), 1u);
  const std::vector<std::string> envelope = queue.envelope(queued[0]);
  for (const char* record : {"sender: alice@scratch.example.org", "recipient: bob@far.example.com"})
    EXPECT_NE(std::find(envelope.begin(), envelope.end(), record), envelope.end()) << record;
  const std::string message = queue.message(queued[0]);
  EXPECT_EQ(message.rfind("Received: by scratch.example.org (vantrel) with local (sendmail)\n"
                          "       for <bob@far.example.com>;\n       ",
                          0),
            0u)
      << message;
  EXPECT_NE(message.find("\n> So are wheels.\n"), std::string::npos) << message;
  EXPECT_EQ(strictMailProblems(message), "") << message;
  EXPECT_NE(site.read("spool/outbox/far.1").find("\r\nTo: bob@far.example.com (Bob Jones)\r\n"),
            std::string::npos);
}

// One reply, one recipient: postfix's sendmail reads "a,b" as a list, so an
// address with a comma is refused before any mailer sees it.
TEST(Reply, SendmailIsNeverHandedTwoRecipients) {
  VANTREL_NEEDS_TOOL(postfixMissing());
  VANTREL_NEEDS_TOOL(pythonMissing());
  PostfixQueue queue;
  makePostfixQueue(queue);
  Site site = replySite();
  site.setStatic("mailer: sendmail\r\n");
  auto p = openArticle(site, true, {queue.environmentEntry()});
  refuseReply(*p, "a@b.example,c@d.example");
  finish(*p);
  EXPECT_TRUE(queue.queuedFiles().empty());
  EXPECT_FALSE(site.exists("spool/outbox/b.1"));
}

// A mailer that fails sends nothing: the caller is told the reply is kept,
// the reply file stays, no outbox copy is written, and the sysop's log has
// the exit code (or the error number of the start) and the mailer's errors.
TEST(Reply, FailingMailerKeepsTheReplyAndTellsTheSysop) {
  struct Case {
    std::string staticLines;
    std::vector<std::string> logged;
  } cases[] = {
      {"mailer: sendmail\r\nsendmail: c:\\bin\\sendmail\r\n",
       {"vantrel: mailer c:\\bin\\sendmail exited with code 75",
        "vantrel:   sendmail: fatal: queue file write error"}},
      {"mailer: sendmail\r\nsendmail: c:\\bin\\nothing\r\n",
       {"vantrel: mailer c:\\bin\\nothing could not be started - error number 2"}},
      {"mailer: uux\r\nmailer-options: --no-such-option\r\n",
       {"vantrel: mailer uux exited with code "}},
  };
  for (const Case& c : cases) {
    Site site = replySite();
    writeScript(site, "bin/sendmail",
                "cat > /dev/null\necho 'sendmail: fatal: queue file write error' >&2\nexit 75\n");
    site.setStatic(c.staticLines);
    auto p = openArticle(site, true);
    startReply(*p, "");
    std::size_t from = p->output.size();
    send(*p, "s");
    ASSERT_TRUE(waitForOutput(*p, "mail could not be sent - your reply is kept - press any key ",
                              10000, from))
        << c.staticLines << screenText(*p);
    send(*p, " ");
    finish(*p);
    const std::string log = stderrText(*p);
    EXPECT_NE(log.find("vantrel: mail from alice to bob@far.example.com not sent:\n"),
              std::string::npos)
        << log;
    for (const std::string& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(site.read("tmp/alice.mai").find("\r\n> So are wheels.\r\n"), std::string::npos);
    EXPECT_FALSE(site.exists("spool/outbox/far.1")) << c.staticLines;
    EXPECT_FALSE(site.exists("spool/hub/0041.cmd"));
  }
}

// A mailer value that names no form is a start-up error, not a silent spool.
TEST(Reply, UnknownMailerIsAStartUpError) {
  Site site = replySite();
  site.setStatic("mailer: smtp\r\n");
  Finished run = runToEnd(profileLaunch(site, true));
  EXPECT_EQ(run.code(), 1);
  EXPECT_TRUE(hasLine(run, "mailer smtp in the static file is not uucp-spool, uux or sendmail"))
      << run.output;
}

// Replies to a bang-path author and to a Latin-1 author and subject, handed
// to postfix's sendmail and to Taylor uux: each message the mail program
// holds has no defect under a strict parse (its Received: date included),
// its To: is an Internet address and its 8-bit header text encoded words,
// and the trace names the route it took.
TEST(Reply, RepliesToAnyAuthorParseStrictlyThroughEveryMailer) {
  VANTREL_NEEDS_TOOL(pythonMissing());
  struct Author {
    const char* name;
    std::string from;
    std::string subject;
    std::string toLine;        ///< the To: line sent
    std::string subjectLine;   ///< the Subject: line sent
    std::string rmailAddress;  ///< what uux hands rmail at the smart host
    std::string envelopeTo;    ///< what the sendmail is given
  } authors[] = {
      {"bang path", "uabdpo.dpo.uab.edu!gila005 (Stephen Holland)", "widgets",
       "To: gila005@uabdpo.dpo.uab.edu (Stephen Holland)", "Subject: Re: widgets",
       "uabdpo.dpo.uab.edu!gila005", "gila005@uabdpo.dpo.uab.edu"},
      {"Latin-1", "Jos\xe9 P\xe9rez <jose@far.example.com>", "caf\xe9 cr\xe8me",
       "To: jose@far.example.com (=?ISO-8859-1?Q?Jos=E9_P=E9rez?=)",
       "Subject: Re: =?ISO-8859-1?Q?caf=E9_cr=E8me?=", "jose@far.example.com",
       "jose@far.example.com"},
  };
  for (const Author& author : authors) {
    for (const char* mailer : {"sendmail", "uux"}) {
      const std::string what = std::string(author.name) + " through " + mailer;
      const bool uux = std::string(mailer) == "uux";
      if (uux && !taylorUucpMissing(UucpRoute::Local).empty()) {
        std::cout << what << " not tried: " << taylorUucpMissing(UucpRoute::Local) << "\n";
        continue;
      }
      if (!uux && !postfixMissing().empty()) {
        std::cout << what << " not tried: " << postfixMissing() << "\n";
        continue;
      }
      TaylorUucp uucp;
      PostfixQueue queue;
      Site site = replySite();
      site.write(
          Site::groupPath(Group) + "/1",
          joinLines({"From: " + author.from, "Newsgroups: " + Group, "Subject: " + author.subject,
                     "Message-ID: <w1@far.example.com>", "Date: Mon, 5 Jun 1995 12:34:56 GMT", "",
                     "Widgets are round.", "", "So are wheels."},
                    "\n"));
      std::vector<std::string> env = {"VANTREL_CHARSET=latin-1"};
      if (uux) {
        makeTaylorUucp(uucp, UucpRoute::Local);
        site.setStatic("mailer: uux\r\nmailer-options: -I " + uucp.config + "\r\n");
      } else {
        makePostfixQueue(queue);
        site.setStatic("mailer: sendmail\r\n");
        env.push_back(queue.environmentEntry());
      }
      Launch how = profileLaunch(site, true, {"-e", site.path("bin/edit.sh")});
      how.env.insert(how.env.end(), env.begin(), env.end());
      // A zone as a DOS batch file sets it, after a blank.
      for (std::string& entry : how.env)
        if (entry.rfind("TZ=", 0) == 0) entry = "TZ= EST";
      auto p = launch(how);
      ASSERT_TRUE(waitForScreen(*p, "Articles: 1")) << what << "\n" << screenText(*p);
      send(*p, "a ");
      ASSERT_TRUE(waitForScreen(*p, "So are wheels.")) << what << "\n" << screenText(*p);
      startReply(*p, "");
      ASSERT_TRUE(sendAndWaitFor(*p, "s", "send"));
      confirmSent(*p);
      send(*p, "n");
      EXPECT_EQ(waitExit(*p), 0) << what << "\n" << screenText(*p);
      EXPECT_EQ(stderrText(*p).find("not sent"), std::string::npos) << stderrText(*p);

      std::string message;
      if (uux) {
        ASSERT_EQ(uucp.deliver(), "") << uucp.logs();
        EXPECT_EQ(uucp.rmailRuns(), std::vector<std::string>{author.rmailAddress}) << what;
        const std::string text = uucp.rmailInput();
        const std::string envelope = text.substr(0, text.find('\n'));
        EXPECT_TRUE(std::regex_match(envelope, std::regex("From alice  .* [0-9:]{8} EST remote "
                                                          "from scratch")))
            << envelope;
        message = text.substr(text.find('\n') + 1);  // after the UUCP envelope line
      } else {
        const std::vector<std::string> queued = queue.queuedFiles();
        ASSERT_EQ(queued.size(), 1u) << what;
        const std::vector<std::string> envelope = queue.envelope(queued[0]);
        EXPECT_NE(std::find(envelope.begin(), envelope.end(), "recipient: " + author.envelopeTo),
                  envelope.end())
            << what;
        message = queue.message(queued[0]);
      }
      EXPECT_EQ(strictMailProblems(message), "") << what << "\n" << message;
      EXPECT_NE(message.find("\n" + author.toLine + "\n"), std::string::npos) << what << message;
      EXPECT_NE(message.find("\n" + author.subjectLine + "\n"), std::string::npos)
          << what << message;
      EXPECT_EQ(message.rfind(std::string("Received: by scratch.example.org (vantrel) ") +
                                  (uux ? "via UUCP\n" : "with local (sendmail)\n"),
                              0),
                0u)
          << what << message;
      EXPECT_NE(message.find("\n       for <" + author.envelopeTo + ">;\n"), std::string::npos)
          << what << message;
    }
  }
}
