// Posting by the routes that run a program, and text that is not ASCII: the
// real uux of a private Taylor UUCP queues the follow-up as an rnews batch
// and the hub's uuxqt hands it to a recording rnews; a uux or inews that
// fails is logged by the route, its exit code and its errors; a subject and
// body typed in the terminal's charset reach INN as encoded words and MIME;
// the trusted console user posts with the headers vantrel owns.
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
#include "support/inn_server.h"
#include "support/test_inputs.h"

using namespace e2e;
using test_support::InnServer;

namespace {

/// A site reading the group from the spool, posting by the route.
Site spoolPostingSite(const std::string& route, const std::string& extra = "") {
  Site site = postingSite(route, extra);
  site.write(Site::groupPath(PostGroup) + "/1", followedUpArticle());
  return site;
}

/// The batch rnews was given split at its "#! rnews <bytes>" line: the count
/// and the article after the line; an empty article when there is no such line.
struct Batch {
  std::string count;
  std::string article;
};

Batch splitBatch(const std::string& batch) {
  std::smatch found;
  if (!std::regex_search(batch, found, std::regex("^#! rnews ([0-9]+)\n"))) return {};
  return {found[1].str(), batch.substr(static_cast<std::size_t>(found.length(0)))};
}

/// The heads a follow-up to the widgets article has, whichever route carried it.
void expectFollowupHead(const std::string& article, const std::string& id) {
  EXPECT_NE(article.find("\nFrom: alice@scratch.example.org (Alice Smith)\n"), std::string::npos)
      << article;
  EXPECT_NE(article.find("\nMessage-ID: " + id + "\n"), std::string::npos) << article;
  EXPECT_NE(article.find("\nNewsgroups: " + PostGroup + "\n"), std::string::npos) << article;
  EXPECT_NE(article.find("\nSubject: Re: widgets\n"), std::string::npos) << article;
  EXPECT_NE(article.find("\nReferences: <w0@far.example.com> <w1@far.example.com>\n"),
            std::string::npos)
      << article;
  EXPECT_TRUE(
      std::regex_search(article, std::regex("\nDate: [A-Z][a-z]{2}, [0-9]{1,2} [A-Z][a-z]{2} "
                                            "20[0-9]{2} [0-9:]{8} [-+][0-9]{4}\n")))
      << article;
  EXPECT_NE(article.find("\nUser-Agent: vantrel/0.9\n"), std::string::npos) << article;
}

}  // namespace

// With "poster: uux" the real uux queues the follow-up as Taylor UUCP's own
// job for the hub's rnews, a batch of one article; the hub's uuxqt runs the
// recording rnews (tests/e2e/recording_rnews.sh), which stores the batch: on
// this system, and, where this account may run uucico, after uucico carried
// the job to the hub.
TEST(Posting, UuxQueuesTheFollowUpForTaylorUucpWhoseHubRunsRnews) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  VANTREL_NEEDS_TOOL(taylorUucpMissing(UucpRoute::Local));
  for (UucpRoute route : taylorRoutesHere()) {
    TaylorUucp uucp;
    makeTaylorUucp(uucp, route);
    Site site = spoolPostingSite("uux", "uux-options: -I " + uucp.config + "\r\n");
    auto p = launch(doorOf(site, ""));
    ASSERT_TRUE(openFollowupInRnano(*p)) << screenText(*p);
    ASSERT_TRUE(typeAndLeave(*p, "Carried by Taylor UUCP.")) << screenText(*p);
    ASSERT_TRUE(postAndSee(*p, Posted)) << screenText(*p) << stderrText(*p);
    EXPECT_EQ(quitAll(*p), 0) << tail(p->output);
    const std::string id = loggedMessageId(*p);
    ASSERT_FALSE(id.empty()) << stderrText(*p);
    EXPECT_NE(stderrText(*p).find(id + " via uux: posted"), std::string::npos) << stderrText(*p);
    // Queued only: the job waits in the site's spool until it is carried.
    EXPECT_EQ(uucp.queuedJobs().size(), 1u) << uucp.logs();
    EXPECT_TRUE(uucp.rnewsInput().empty());

    ASSERT_EQ(uucp.deliver(), "") << uucp.logs();
    EXPECT_EQ(uucp.rnewsRuns(), std::vector<std::string>{""}) << uucp.logs();
    const Batch batch = splitBatch(uucp.rnewsInput());
    ASSERT_FALSE(batch.article.empty()) << uucp.rnewsInput() << uucp.logs();
    EXPECT_EQ(batch.count, std::to_string(batch.article.size())) << uucp.rnewsInput();
    EXPECT_TRUE(batch.article.starts_with("Path: scratch.example.org!not-for-mail\n"))
        << batch.article;
    expectFollowupHead(batch.article, id);
    EXPECT_NE(batch.article.find("\n> So are wheels.\nCarried by Taylor UUCP.\n"),
              std::string::npos)
        << batch.article;
    EXPECT_EQ(batch.article.find('\r'), std::string::npos);
    EXPECT_EQ(strictMailProblems(batch.article, true), "") << batch.article;
  }
}

// uux's own words and input, through a stand-in on the PATH that records
// them: "-", "-r" (queued only) and the hub's rnews after the sysop's
// uux-options.
TEST(Posting, UuxIsGivenTheSysopsOptionsAndAOneArticleBatch) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  Site site = spoolPostingSite("uux", "uux-options: -g C\r\n");
  writeScript(site, "bin/uux",
              "printf '%s\\n' \"$@\" > " + site.path("uux.args") + "\ncat > " +
                  site.path("uux.input") + "\n");
  Launch how = doorOf(site, "");
  how.env.push_back("PATH=" + site.path("bin") + ":/usr/bin:/bin");
  auto p = launch(how);
  ASSERT_TRUE(openFollowupInRnano(*p)) << screenText(*p);
  ASSERT_TRUE(typeAndLeave(*p, "Carried by UUCP.")) << screenText(*p);
  ASSERT_TRUE(postAndSee(*p, Posted)) << screenText(*p) << stderrText(*p);
  EXPECT_EQ(quitAll(*p), 0);
  EXPECT_EQ(site.read("uux.args"), "-g\nC\n-\n-r\nhub!rnews\n");
  const Batch batch = splitBatch(site.read("uux.input"));
  EXPECT_EQ(batch.count, std::to_string(batch.article.size())) << site.read("uux.input");
  EXPECT_NE(batch.article.find("\nCarried by UUCP.\n"), std::string::npos) << batch.article;
}

// A route's program that fails posts nothing and keeps the text; the
// sysop's log names the route and the program, its exit code (or why it
// did not start) and what it wrote on standard error.
TEST(Posting, AFailedInewsOrUuxIsLoggedByTheRouteWithItsCodeAndErrors) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  struct Case {
    std::string route;
    std::string staticLines;
    std::vector<std::string> logged;
  } cases[] = {
      {"uux",
       "",
       {"vantrel: post by alice to comp.misc ", " via uux: not posted",
        "vantrel:   poster uux uux exited with code 3", "vantrel:     uux: hub is down"}},
      {"uux", "uux-options: --no-such-option\r\n", {"vantrel:   poster uux uux exited with code "}},
      {"inews",
       "inews: c:\\bin\\inews\r\n",
       {" via inews: not posted", "vantrel:   poster inews c:\\bin\\inews exited with code 1",
        "vantrel:     inews: no such group comp.misc"}},
      {"inews",
       "inews: c:\\bin\\nothing\r\n",
       {"vantrel:   poster inews c:\\bin\\nothing could not be started - error number 2"}},
  };
  for (const Case& c : cases) {
    Site site = spoolPostingSite(c.route, c.staticLines);
    writeScript(site, "bin/uux", "cat > /dev/null\necho 'uux: hub is down' >&2\nexit 3\n");
    writeScript(site, "bin/inews",
                "cat > /dev/null\necho 'inews: no such group comp.misc' >&2\nexit 1\n");
    Launch how = doorOf(site, "");
    // The stand-in uux where no uux-options are given; Taylor's own otherwise.
    if (c.staticLines.empty()) how.env.push_back("PATH=" + site.path("bin") + ":/usr/bin:/bin");
    auto p = launch(how);
    ASSERT_TRUE(openFollowupInRnano(*p)) << c.staticLines << screenText(*p);
    ASSERT_TRUE(typeAndLeave(*p, "Not carried.")) << screenText(*p);
    ASSERT_TRUE(postAndSee(*p, Kept)) << c.staticLines << screenText(*p) << stderrText(*p);
    EXPECT_EQ(quitAll(*p), 0);
    const std::string log = stderrText(*p);
    for (const std::string& line : c.logged)
      EXPECT_NE(log.find(line), std::string::npos) << c.staticLines << "\n" << line << "\n" << log;
    EXPECT_EQ(log.find("  mailer "), std::string::npos) << log;
    EXPECT_NE(site.read("tmp/alice.pst").find("Not carried."), std::string::npos);
    EXPECT_FALSE(site.exists("spool/outbox/news.1")) << c.staticLines;
  }
}

namespace {

/// The editor script of the 8-bit and console tests: LC_ALL=C sed on the
/// post file ($last, CR LF lines) with the commands given.
void writePostEditor(const Site& site, const std::string& commands) {
  writeScript(site, "bin/edit.sh",
              "for f; do last=\"$f\"; done\nLC_ALL=C\nexport LC_ALL\n" + commands + "\n");
}

/// Alice's session on the server with the site's editor script: the door
/// on a socket, or the console program on its terminal (trusted).
std::unique_ptr<Program> openWithEditor(const Site& site, const InnServer& inn, bool door,
                                        const std::vector<std::string>& env = {}) {
  Launch how =
      door ? doorOf(site, test_support::innReaderAddress(inn)) : profileLaunch(site, false);
  how.args.push_back("-e");
  how.args.push_back(site.path("bin/edit.sh"));
  if (!door) how.env.push_back("NNTPSERVER=" + test_support::innReaderAddress(inn));
  how.env.insert(how.env.end(), env.begin(), env.end());
  auto p = launch(how);
  EXPECT_TRUE(waitForScreen(*p, "widgets", 30000)) << screenText(*p);
  send(*p, "a ");
  EXPECT_TRUE(waitForScreen(*p, "So are wheels.", 15000)) << screenText(*p);
  return p;
}

/// What Python's email package makes of the article under the strict
/// policy: the Subject: decoded, a line, then the body decoded by its
/// Content-Type charset and Content-Transfer-Encoding.
std::string decodedByPython(const std::string& article) {
  return runTool({"python3", "-c",
                  "import sys, email, email.policy\n"
                  "m = email.message_from_bytes(sys.stdin.buffer.read(), "
                  "policy=email.policy.strict)\n"
                  "sys.stdout.buffer.write((str(m['subject']) + '\\n' + m.get_content())"
                  ".encode('utf-8'))\n"},
                 {}, article)
      .output;
}

}  // namespace

// A subject and a body typed in the terminal's charset are posted by NNTP
// as an RFC 2047 word in that charset and a body with MIME headers naming
// it; read back with ARTICLE they parse strictly and decode to the text.
TEST(Posting, EightBitSubjectAndBodyReachInnEncodedInTheTerminalsCharset) {
  VANTREL_NEEDS_TOOL(pythonMissing());
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  struct Case {
    std::string charset;   // VANTREL_CHARSET
    std::string eAcute;    // é as the terminal sends it
    std::string uGrave;    // û
    std::string mimeName;  // the charset as the headers name it (any case)
  } cases[] = {
      {"latin-1", "\xe9", "\xfb", "iso-8859-1"},
      {"utf-8", "\xc3\xa9", "\xc3\xbb", "utf-8"},
  };
  for (const Case& c : cases) {
    Site site = postingSite("nntp");
    writePostEditor(site, "sed -i 's/^Subject: Re: widgets/Subject: Re: widgets caf" + c.eAcute +
                              " cr" + c.eAcute + "me/' \"$last\"\nprintf 'Cr" + c.eAcute + "me br" +
                              c.uGrave + "l" + c.eAcute + "e, caf" + c.eAcute +
                              " noir.\\r\\n' >> \"$last\"");
    auto p = openWithEditor(site, *inn, true, {"VANTREL_CHARSET=" + c.charset});
    send(*p, "f");
    ASSERT_TRUE(waitForOutput(*p, PostQuestion, 15000)) << c.charset << screenText(*p);
    ASSERT_TRUE(postAndSee(*p, Posted)) << c.charset << screenText(*p) << stderrText(*p);
    EXPECT_EQ(quitAll(*p), 0) << c.charset;
    const std::string article = articleFromServer(inn->readerPort, loggedMessageId(*p));
    ASSERT_FALSE(article.empty()) << c.charset << stderrText(*p);
    const std::string head = article.substr(0, article.find("\n\n") + 1);
    std::smatch subject;
    ASSERT_TRUE(std::regex_search(head, subject, std::regex("\nSubject: (.*)\n"))) << head;
    EXPECT_TRUE(std::regex_search(
        subject[1].str(), std::regex("=\\?" + c.mimeName + "\\?[QqBb]\\?", std::regex::icase)))
        << c.charset << "\n"
        << head;
    for (unsigned char byte : head) EXPECT_LT(byte, 0x80) << c.charset << "\n" << head;
    EXPECT_NE(head.find("\nMIME-Version: 1.0\n"), std::string::npos) << head;
    EXPECT_TRUE(std::regex_search(
        head, std::regex("\nContent-Type: text/plain; charset=\"?" + c.mimeName + "\"?\n",
                         std::regex::icase)))
        << head;
    EXPECT_TRUE(std::regex_search(
        head, std::regex("\nContent-Transfer-Encoding: (8bit|quoted-printable)\n")))
        << head;
    EXPECT_EQ(strictMailProblems(article, true), "") << article;
    EXPECT_EQ(decodedByPython(article).substr(0, decodedByPython(article).find('\n') + 1),
              "Re: widgets caf\xc3\xa9 cr\xc3\xa9me\n")
        << c.charset << "\n"
        << article;
    EXPECT_NE(decodedByPython(article).find("\nCr\xc3\xa9me br\xc3\xbbl\xc3\xa9"
                                            "e, caf\xc3\xa9 noir.\n"),
              std::string::npos)
        << c.charset << "\n"
        << decodedByPython(article);
  }
}

// vantrel-local's user is trusted: the article has the same headers vantrel
// owns as a caller's (its From:, Message-ID:, Date:, Organization:,
// User-Agent:), a header no caller may set is refused by name all the same,
// and a From: the user changed is sent as changed, as a trusted user's reply is.
TEST(Posting, TheTrustedConsoleUserPostsWithTheHeadersVantrelOwns) {
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  struct Case {
    std::string edit;    // sed commands on the post file
    std::string notice;  // what p brings
    std::string from;    // the From: line posted; empty: nothing posted
  } cases[] = {
      {"sed -i 's/^Subject:/Approved: moderator@far.example.com\\r\\nSubject:/' \"$last\"",
       "Approved: may not be posted - remove it - nothing posted", ""},
      {"", Posted, "From: alice@scratch.example.org (Alice Smith)"},
      {"sed -i 's/^From: .*/From: The Sysop <sysop@scratch.example.org>\\r/' \"$last\"", Posted,
       "From: The Sysop <sysop@scratch.example.org>"},
  };
  for (const Case& c : cases) {
    Site site = postingSite("nntp");
    writePostEditor(site, c.edit + "\nprintf 'From the console.\\r\\n' >> \"$last\"");
    auto p = openWithEditor(site, *inn, false);
    send(*p, "f");
    ASSERT_TRUE(waitForOutput(*p, PostQuestion, 15000)) << c.edit << screenText(*p);
    const std::size_t from = p->output.size();
    ASSERT_TRUE(postAndSee(*p, c.notice)) << c.edit << screenText(*p) << stderrText(*p);
    EXPECT_EQ(p->output.find("changed back", from), std::string::npos) << c.edit;
    EXPECT_EQ(quitAll(*p), 0) << c.edit;
    const std::string id = loggedMessageId(*p);
    if (c.from.empty()) {
      EXPECT_TRUE(id.empty()) << stderrText(*p);
      EXPECT_EQ(test_support::innArticleNumbers(*inn, PostGroup).size(), 1u);
      continue;
    }
    const std::string article = articleFromServer(inn->readerPort, id);
    ASSERT_FALSE(article.empty()) << c.edit << stderrText(*p);
    EXPECT_NE(article.find("\n" + c.from + "\n"), std::string::npos) << article;
    EXPECT_TRUE(id.ends_with("@scratch.example.org>")) << id;
    EXPECT_NE(article.find("\nMessage-ID: " + id + "\n"), std::string::npos) << article;
    EXPECT_NE(article.find("\nOrganization: Scratch Test Site\n"), std::string::npos) << article;
    EXPECT_NE(article.find("\nUser-Agent: vantrel/0.9\n"), std::string::npos) << article;
    EXPECT_NE(article.find("\nReferences: <w0@far.example.com> <w1@far.example.com>\n"),
              std::string::npos)
        << article;
    EXPECT_NE(article.find("\nFrom the console.\n"), std::string::npos) << article;
    EXPECT_EQ(strictMailProblems(article, true), "") << article;
  }
}
