// News read from an NNTP server: a private INN fed with real 1993 articles
// through rnews, the same groups read through NNTP and through INN's own
// tradspool folders by both programs, and the server's faults (a dropped
// connection, a refused login) as the caller and the sysop meet them; the
// articles W writes, the same from either.
#include <signal.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/inn_server.h"
#include "support/test_inputs.h"

using namespace e2e;
using test_support::InnServer;

namespace {

const std::string SelectionFooter = "more on later screen(s)";
const std::string ServerDown = "news server not available - try again later";

/// A server with the groups, each fed its first `count` articles of the 1993
/// collection (a cross-posted one is filed in each of the groups it names).
std::unique_ptr<InnServer> innWith(const std::vector<std::string>& groups, std::size_t count,
                                   const std::string& user = "", const std::string& password = "") {
  auto inn = test_support::startInn({groups, user, password, false});
  if (!inn->notHere.empty()) return inn;
  std::vector<std::string> files;
  for (const std::string& group : groups) {
    const std::vector<std::string> articles = test_support::usenet1993Articles(group, count);
    files.insert(files.end(), articles.begin(), articles.end());
  }
  test_support::feedInn(*inn, files);
  return inn;
}

#define SKIP_WITHOUT_INN(inn)                                                       \
  do {                                                                              \
    if (sharedDir().empty()) VANTREL_MISSING_TEST_INPUT("no shared 1993 articles"); \
    VANTREL_NEEDS_INN(*(inn));                                                      \
  } while (0)

/// A site whose news root is INN's article folder, read as a spool.
Site spoolSiteOf(const InnServer& inn) {
  Site site = makeSite();
  site.write("waffle/system/usenet", "DEFAULT /dir=" + inn.dir + "/inn/spool/articles\r\n");
  return site;
}

/// Alice's session on the site, reading from the server when `server` is set.
Launch sessionLaunch(const Site& site, bool door, const std::string& server,
                     const std::vector<std::string>& extraArgs = {}) {
  Launch how = profileLaunch(site, door, extraArgs);
  if (!server.empty()) how.env.push_back("NNTPSERVER=" + server);
  return how;
}

/// What one run showed: the progress lines of its scans and every selection page.
struct Walk {
  std::vector<std::string> progress;
  std::vector<std::string> pages;
  int exitCode = -1;
};

/// The number of articles on later pages that the footer of the screen names; -1 when none is
/// shown.
int laterArticles(Program& program) {
  std::smatch found;
  const std::string screen = screenText(program);
  if (!std::regex_search(screen, found, std::regex("([0-9]+) more on later screen\\(s\\)")))
    return -1;
  return std::stoi(found[1]);
}

/// Runs the session through every group: each selection page is recorded and
/// the next one asked for with ">", and N leaves the group after its last. A
/// page counts once its status row, which is drawn last, has come after the
/// key that asked for it.
Walk walkEveryPage(const Launch& how) {
  Walk walk;
  auto program = launch(how);
  std::size_t from = 0;
  while (true) {
    const bool page = waitUntil(
        *program,
        [&] {
          return program->exited ||
                 program->output.find(SelectionFooter, from) != std::string::npos;
        },
        60000);
    if (!page) {
      ADD_FAILURE() << "no selection page came: " << tail(program->output);
      break;
    }
    if (program->exited) break;
    pump(*program, 20);
    // The footer's clock is the one thing two runs may show differently.
    walk.pages.push_back(std::regex_replace(screenText(*program),
                                            std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:mm:ss"));
    from = program->output.size();
    send(*program, laterArticles(*program) > 0 ? ">" : "N");
  }
  walk.exitCode = waitExit(*program, 60000);
  const std::regex progress("Reading\\.\\.\\.\r\n([^\r]*)\r\n");
  for (auto it = std::sregex_iterator(program->output.begin(), program->output.end(), progress);
       it != std::sregex_iterator(); ++it)
    walk.progress.push_back((*it)[1]);
  return walk;
}

}  // namespace

TEST(Nntp, EverySelectionPageIsTheSameThroughNntpAndTheSpool) {
  // Groups that cross-post to one another, so the cross-post rule and the
  // kill file both pass articles over.
  const std::vector<std::string> groups = {"alt.atheism", "talk.religion.misc",
                                           "talk.politics.guns"};
  auto inn = innWith(groups, 120);
  SKIP_WITHOUT_INN(inn);
  Site site = spoolSiteOf(*inn);
  const std::vector<std::string> join = {"alt.atheism 0", "talk.religion.misc 0",
                                         "talk.politics.guns 5"};
  site.setKill({"From: mathew", "Newsgroups: talk.politics.guns", "From: Veal"});
  for (bool door : {true, false}) {
    site.setJoin(join);
    const Walk spool = walkEveryPage(sessionLaunch(site, door, ""));
    const std::string spoolJoin = site.joinText();
    site.setJoin(join);
    const Walk nntp =
        walkEveryPage(sessionLaunch(site, door, test_support::innReaderAddress(*inn)));
    EXPECT_EQ(spool.exitCode, 0);
    EXPECT_EQ(nntp.exitCode, 0);
    ASSERT_EQ(spool.progress.size(), 3u);
    EXPECT_NE(spool.progress[0].find("k "), std::string::npos)
        << "nothing killed: " << spool.progress[0];
    EXPECT_NE(spool.progress[1].find("s "), std::string::npos) << "no cross-post passed over";
    EXPECT_EQ(nntp.progress, spool.progress);
    ASSERT_GE(spool.pages.size(), 6u);
    ASSERT_EQ(nntp.pages.size(), spool.pages.size());
    for (std::size_t i = 0; i < spool.pages.size(); ++i)
      EXPECT_EQ(nntp.pages[i], spool.pages[i]) << (door ? "door" : "local") << " page " << i;
    EXPECT_EQ(site.joinText(), spoolJoin);
  }
}

TEST(Nntp, AGroupFedInNumberOrderShowsTheSameRowsInTheSameOrderThroughBoth) {
  // rec.autos as a sysop feeds it: its first 300 articles in number order,
  // read from the start, the pages walked with ">". Its threads hold replies
  // of one day under one subject (articles 44 and 72, "Re: Integra GSR",
  // rows h and i of the door's third page), whose order among themselves
  // only the rows' places in the table settle: any row read otherwise from
  // one source would move them.
  auto inn = innWith({"rec.autos"}, 300);
  SKIP_WITHOUT_INN(inn);
  ASSERT_EQ(test_support::innArticleNumbers(*inn, "rec.autos").size(), 300u);
  Site site = spoolSiteOf(*inn);
  for (bool door : {true, false}) {
    site.setJoin({"rec.autos 0"});
    const Walk spool = walkEveryPage(sessionLaunch(site, door, ""));
    const std::string spoolJoin = site.joinText();
    site.setJoin({"rec.autos 0"});
    const Walk nntp =
        walkEveryPage(sessionLaunch(site, door, test_support::innReaderAddress(*inn)));
    EXPECT_EQ(nntp.progress, spool.progress);
    ASSERT_GE(spool.pages.size(), 3u);
    ASSERT_EQ(nntp.pages.size(), spool.pages.size());
    for (std::size_t i = 0; i < spool.pages.size(); ++i)
      EXPECT_EQ(nntp.pages[i], spool.pages[i]) << (door ? "door" : "local") << " page " << i;
    EXPECT_EQ(site.joinText(), spoolJoin);
  }
}

namespace {

/// What reading two articles showed, and the replies to them.
struct Reading {
  std::vector<std::string> screens;  ///< every pager screen, in order
  std::vector<std::string>
      quote;  ///< the drafts' To:, Subject:, "In ... you write:" and "> " lines
};

/// Selects a and b of the first page and reads them with Z a page at a
/// time, starting a reply at the first screen of each (the editor keeps a
/// copy of the draft, and q drops it).
Reading readAndReply(const Site& site, bool door, const std::string& server) {
  Reading reading;
  auto program = launch(sessionLaunch(site, door, server, {"-e", site.path("bin/keep-draft.sh")}));
  EXPECT_TRUE(waitForScreen(*program, SelectionFooter, 30000)) << tail(program->output);
  const std::string selection = screenText(*program);
  send(*program, "abZ");
  EXPECT_TRUE(waitUntil(
      *program, [&] { return screenText(*program) != selection && laterArticles(*program) < 0; }));
  pump(*program, 100);
  bool headShown = false;
  for (int step = 0; step < 200 && laterArticles(*program) < 0 && !program->exited; ++step) {
    const std::string screen = screenText(*program);
    reading.screens.push_back(screen);
    // INN puts Path: first: the first screen showing it is an article's first.
    const bool head =
        screen.rfind("Path: ", 0) == 0 || screen.find("\nPath: ") != std::string::npos;
    const bool firstScreen = head && !headShown;
    headShown = head;
    if (firstScreen) {
      send(*program, "r");
      EXPECT_TRUE(waitForScreen(*program, "Reply-To:")) << screenText(*program);
      EXPECT_TRUE(sendAndWaitFor(*program, "\r", SendQuestion)) << screenText(*program);
      const std::size_t from = program->output.size();
      send(*program, "q");
      waitUntil(*program, [&] { return program->output.size() > from + 20; });
      pump(*program, 100);
      EXPECT_EQ(screenText(*program), reading.screens.back()) << "the article is shown again";
    }
    const std::string before = screenText(*program);
    send(*program, " ");
    waitUntil(*program, [&] { return screenText(*program) != before; });
    pump(*program, 50);
  }
  send(*program, "Q");
  EXPECT_EQ(waitExit(*program, 30000), 0) << tail(program->output);
  for (const std::string& line : crlfLines(site.read("draft.copy")))
    if (line.rfind("> ", 0) == 0 || line.find(" you write:") != std::string::npos ||
        line.rfind("To: ", 0) == 0 || line.rfind("Subject: ", 0) == 0)
      reading.quote.push_back(line);
  site.remove("draft.copy");
  return reading;
}

}  // namespace

TEST(Nntp, ThePagerAndAReplyReadTheArticleAsTheSpoolFile) {
  auto inn = innWith({"talk.religion.misc"}, 30);
  SKIP_WITHOUT_INN(inn);
  Site site = spoolSiteOf(*inn);
  writeScript(site, "bin/keep-draft.sh",
              "for f; do last=\"$f\"; done\ncat \"$last\" >> " + site.path("draft.copy") + "\n");
  for (bool door : {true, false}) {
    site.setJoin({"talk.religion.misc 0"});
    const Reading spool = readAndReply(site, door, "");
    site.setJoin({"talk.religion.misc 0"});
    const Reading nntp = readAndReply(site, door, test_support::innReaderAddress(*inn));
    ASSERT_GE(spool.screens.size(), 3u) << (door ? "door" : "local");
    ASSERT_EQ(nntp.screens.size(), spool.screens.size());
    for (std::size_t i = 0; i < spool.screens.size(); ++i)
      EXPECT_EQ(nntp.screens[i], spool.screens[i]) << (door ? "door" : "local") << " screen " << i;
    ASSERT_GE(spool.quote.size(), 8u);
    EXPECT_EQ(occurrences(joinLines(spool.quote, "\n"), "Subject: Re: "), 2);
    EXPECT_EQ(nntp.quote, spool.quote);
  }
}

namespace {

/// The door at its first selection page, reading from the server.
std::unique_ptr<Program> doorAtFirstPage(const Site& site, const std::string& server) {
  auto program = launch(sessionLaunch(site, true, server));
  EXPECT_TRUE(waitForScreen(*program, SelectionFooter, 30000)) << tail(program->output);
  return program;
}

/// Kills the nnrpd processes serving readers now; false when there is none.
bool killReaders(const InnServer& inn) {
  const std::vector<pid_t> readers = test_support::innReaderProcesses(inn);
  for (pid_t pid : readers) ::kill(pid, SIGKILL);
  return !readers.empty();
}

/// The checks every failed session shares: the caller's line on the screen,
/// the reason (a pattern) in the log, the input/output error code, the join
/// file as it was.
void expectServerDown(Program& program, const Site& site, const std::string& oldJoin,
                      const std::string& reason) {
  EXPECT_EQ(waitExit(program, 30000), 5) << tail(program.output);
  EXPECT_TRUE(waitForScreen(program, ServerDown, 1000)) << screenText(program);
  EXPECT_EQ(occurrences(program.output, ServerDown), 1) << tail(program.output);
  const std::string log = stderrText(program);
  EXPECT_NE(log.find("vantrel: news server "), std::string::npos) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(reason))) << log;
  EXPECT_EQ(site.joinText(), oldJoin);
}

}  // namespace

TEST(Nntp, ADroppedConnectionReconnectsForOneArticleAndOtherwiseEndsTheRun) {
  auto inn = innWith({"alt.atheism", "talk.religion.misc"}, 10);
  SKIP_WITHOUT_INN(inn);
  Site site = makeSite();
  site.setJoin({"alt.atheism 0", "talk.religion.misc 0"});
  const std::string oldJoin = site.joinText();
  auto program = doorAtFirstPage(site, test_support::innReaderAddress(*inn));

  // Dropped while the caller chooses: reading an article reconnects once.
  ASSERT_TRUE(killReaders(*inn));
  const std::string selection = screenText(*program);
  send(*program, "aZ");
  ASSERT_TRUE(waitUntil(*program, [&] { return laterArticles(*program) < 0; }))
      << screenText(*program);
  EXPECT_TRUE(waitForScreen(*program, "Newsgroups: alt.atheism")) << screenText(*program);
  send(*program, "n");
  ASSERT_TRUE(waitForScreen(*program, SelectionFooter)) << screenText(*program);

  // Dropped again: the next group's GROUP meets the closed connection.
  ASSERT_TRUE(killReaders(*inn));
  send(*program, "N");
  // Closed, or reset when the command was already on its way.
  expectServerDown(*program, site, oldJoin,
                   "closed the connection|Connection reset by peer|Broken pipe");
}

TEST(Nntp, ARefusedLoginEndsTheRunAndTheRightOneReads) {
  auto inn = innWith({"alt.atheism"}, 10, "alice", "right horse battery");
  SKIP_WITHOUT_INN(inn);
  Site site = makeSite();
  site.setJoin({"alt.atheism 0"});
  site.setStatic("nntpuser: alice\r\nnntppassfile: " + site.path("nntp.pass") + "\r\n");
  const std::string oldJoin = site.joinText();

  site.write("nntp.pass", "wrong horse battery\n");
  ::chmod(site.path("nntp.pass").c_str(), 0600);
  auto refused = launch(sessionLaunch(site, true, test_support::innReaderAddress(*inn)));
  expectServerDown(*refused, site, oldJoin, "refused the login as alice");
  EXPECT_EQ(stderrText(*refused).find("horse"), std::string::npos) << "the password is logged";
  EXPECT_EQ(refused->output.find("horse"), std::string::npos) << "the password is shown";

  site.write("nntp.pass", "right horse battery\n");
  auto accepted = doorAtFirstPage(site, test_support::innReaderAddress(*inn));
  send(*accepted, "X");
  EXPECT_EQ(waitExit(*accepted, 30000), 0) << tail(accepted->output);
  const std::vector<long> numbers = test_support::innArticleNumbers(*inn, "alt.atheism");
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(site.joinText(), "alt.atheism " + std::to_string(numbers.back()) + "\r\n");
}

TEST(Nntp, SixteenDoorSessionsReadFromOneServerAtOnce) {
  auto inn = innWith({"alt.atheism", "talk.religion.misc"}, 40);
  SKIP_WITHOUT_INN(inn);
  const std::vector<long> first = test_support::innArticleNumbers(*inn, "alt.atheism");
  const std::vector<long> second = test_support::innArticleNumbers(*inn, "talk.religion.misc");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  constexpr int Sessions = 16;
  std::vector<Site> sites;
  std::vector<Session> sessions;
  for (int i = 0; i < Sessions; ++i) {
    sites.push_back(makeSite());
    // Each caller has read a different part of the first group already.
    sites.back().setJoin({"alt.atheism " + std::to_string(i), "talk.religion.misc 0"});
  }
  for (int i = 0; i < Sessions; ++i)
    sessions.push_back(
        startSession(sessionLaunch(sites[i], true, test_support::innReaderAddress(*inn)),
                     {{SelectionFooter, "X"}, {SelectionFooter, "X"}}));
  // Every session runs to its end; each step may wait long on a loaded machine.
  const int stepTimeoutMs = sanitizerBuild() ? 120000 : 60000;
  bool allDone = false;
  while (!allDone) {
    allDone = true;
    for (Session& session : sessions)
      allDone = advanceSession(session, 20, stepTimeoutMs) && allDone;
  }
  for (int i = 0; i < Sessions; ++i) {
    EXPECT_FALSE(sessions[i].failed) << i << ": " << sessions[i].failure;
    EXPECT_EQ(sessionExitCode(sessions[i]), 0) << i;
    EXPECT_EQ(sites[i].joinText(), "alt.atheism " + std::to_string(first.back()) +
                                       "\r\ntalk.religion.misc " + std::to_string(second.back()) +
                                       "\r\n")
        << i;
  }
}

TEST(Nntp, TlsNeedsACertificateTheSiteTrusts) {
  auto inn = test_support::startInn({{"alt.atheism"}, "", "", true});
  SKIP_WITHOUT_INN(inn);
  test_support::feedInn(*inn, test_support::usenet1993Articles("alt.atheism", 5));
  Site site = makeSite();
  site.setJoin({"alt.atheism 0"});
  const std::string server = "nntps://localhost:" + std::to_string(inn->tlsPort);
  auto untrusted = launch(sessionLaunch(site, true, server));
  expectServerDown(*untrusted, site, "alt.atheism 0\r\n", "not trusted");

  site.setStatic("nntpcafile: " + inn->caFile + "\r\n");
  auto trusted = doorAtFirstPage(site, server);
  send(*trusted, "Q");
  EXPECT_EQ(waitExit(*trusted, 30000), 0) << tail(trusted->output);
}

TEST(Nntp, TheGroupListIsTheServersAndJoinsAtItsHighestNumber) {
  auto inn = innWith({"alt.atheism", "talk.religion.misc", "sci.space"}, 10);
  SKIP_WITHOUT_INN(inn);
  const std::vector<long> numbers = test_support::innArticleNumbers(*inn, "talk.religion.misc");
  ASSERT_FALSE(numbers.empty());
  Site site = makeSite();
  // A spool group and a forum-set group, neither of which the server has:
  // the list leaves them out.
  site.addSimpleArticle("rec.food", 7, "soup");
  site.write("chat/2", "Subject: chat\nFrom: c@x\n\nbody\n");
  site.write("waffle/system/usenet", "DEFAULT /dir=c:\\news\r\nlocal.chat /dir=c:\\chat\r\n");
  site.setJoin({"alt.atheism 0"});
  auto program = doorAtFirstPage(site, test_support::innReaderAddress(*inn));
  ASSERT_TRUE(sendAndWaitFor(*program, "J", "talk.religion.misc")) << screenText(*program);
  // INN's own groups (control, control.cancel, junk) are never listed; each
  // row ends with the articles new for the caller, from LIST ACTIVE's numbers.
  auto rowAt = [&](int row) { return screenRow(*program, row); };
  const std::string allNew = std::to_string(numbers.size()) + " new";
  const std::vector<std::pair<std::string, std::string>> listed = {
      {"a * alt.atheism", ""}, {"b   sci.space", "10 new"}, {"c   talk.religion.misc", allNew}};
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const std::string row = rowAt(3 + static_cast<int>(i));
    EXPECT_EQ(row.substr(0, listed[i].first.size()), listed[i].first) << screenText(*program);
    if (!listed[i].second.empty()) {
      EXPECT_TRUE(row.ends_with(" " + listed[i].second)) << row;
    }
  }
  EXPECT_EQ(rowAt(3 + static_cast<int>(listed.size())), "");
  EXPECT_EQ(rowAt(1), "Groups to join or leave: 3 (* joined)");
  ASSERT_TRUE(sendAndWaitFor(*program, "c", "<n>ew ones from now?")) << screenText(*program);
  send(*program, "n");
  EXPECT_TRUE(waitUntil(*program, [&] {
    return site.joinText() ==
           "alt.atheism 0\r\ntalk.religion.misc " + std::to_string(numbers.back()) + "\r\n";
  })) << site.joinText();
  // Joined at the highest number, nothing in it is new.
  EXPECT_TRUE(waitUntil(*program, [&] {
    return rowAt(5).starts_with("c * talk.religion.misc") && rowAt(5).ends_with(" 0 new");
  })) << screenText(*program);
  // The group being read is read on: its article comes from its own group.
  ASSERT_TRUE(sendAndWaitFor(*program, "Q", SelectionFooter)) << screenText(*program);
  send(*program, "aZ");
  EXPECT_TRUE(waitForScreen(*program, "Newsgroups: alt.atheism")) << screenText(*program);
  send(*program, "nQ");
  EXPECT_EQ(waitExit(*program, 30000), 0) << tail(program->output);
  EXPECT_EQ(site.joinText(),
            "alt.atheism 0\r\ntalk.religion.misc " + std::to_string(numbers.back()) + "\r\n");
}

// A new caller whose default join file names a group the server does not
// carry: the group menu is offered, the group joined there is read in the
// same run from the server, and the join file keeps it.
TEST(Nntp, ANewCallerJoinsFromTheGroupMenuAndReadsFromTheServer) {
  auto inn = innWith({"alt.atheism"}, 3);
  SKIP_WITHOUT_INN(inn);
  Site site = makeSite();
  site.write("waffle/system/join.default", "comp.nothere 0\r\n");
  site.remove("user/alice");
  auto program = launch(sessionLaunch(site, true, test_support::innReaderAddress(*inn)));
  ASSERT_TRUE(waitForOutput(*program, GroupMenuStart, 30000)) << tail(program->output);
  ASSERT_TRUE(sendAndWaitFor(*program, "J", "Groups to join or leave: 2 (* joined)"))
      << screenText(*program);
  EXPECT_EQ(screenRow(*program, 3).substr(0, 15), "a   alt.atheism");
  EXPECT_EQ(screenRow(*program, 4).substr(0, 16), "b * comp.nothere");
  ASSERT_TRUE(sendAndWaitFor(*program, "a", "<n>ew ones from now?")) << screenText(*program);
  send(*program, "a");
  ASSERT_TRUE(waitUntil(*program, [&] {
    return site.joinText() == "comp.nothere 0\r\nalt.atheism 0\r\n";
  })) << site.joinText();
  send(*program, "\r");
  ASSERT_TRUE(waitForScreen(*program, SelectionFooter, 30000)) << screenText(*program);
  EXPECT_EQ(screenRow(*program, 1).rfind("alt.atheism Articles: ", 0), 0u) << screenText(*program);
  send(*program, "a ");
  ASSERT_TRUE(waitForScreen(*program, "Newsgroups: alt.atheism", 30000)) << screenText(*program);
  send(*program, "nQ");
  EXPECT_EQ(waitExit(*program, 30000), 0) << tail(program->output);
  EXPECT_EQ(site.joinText().rfind("comp.nothere 0\r\nalt.atheism ", 0), 0u) << site.joinText();
  EXPECT_NE(site.joinText(), "comp.nothere 0\r\nalt.atheism 0\r\n");
  EXPECT_EQ(
      occurrences(stderrText(*program), "names groups this site does not carry: comp.nothere\n"), 1)
      << stderrText(*program);
}

// A group made anew on the server (removed, created again, its numbers
// starting over) is below the caller's join number: the sysop's log says so
// once, the caller is told, and the group's three articles are offered from
// its lowest number, read from INN's spool and through NNTP alike.
TEST(Nntp, ARenumberedGroupIsReadFromItsStart) {
  const std::string group = "sci.electronics";
  auto inn = innWith({group}, 3);
  SKIP_WITHOUT_INN(inn);
  ASSERT_EQ(test_support::innArticleNumbers(*inn, group), (std::vector<long>{1, 2, 3}));
  for (bool server : {false, true}) {
    SCOPED_TRACE(server ? "NNTP" : "spool");
    Site site = server ? makeSite() : spoolSiteOf(*inn);
    site.setJoin({group + " 42"});
    auto program = doorAtFirstPage(site, server ? test_support::innReaderAddress(*inn) : "");
    Program& p = *program;
    EXPECT_NE(p.output.find("this group was renumbered - reading from its start\r\n"),
              std::string::npos)
        << tail(p.output);
    // Three articles on the page, and no more.
    for (int row = 3; row <= 5; ++row)
      EXPECT_EQ(cellChar(p, 1, row), static_cast<char>('a' + row - 3)) << screenText(p);
    EXPECT_EQ(cellChar(p, 1, 6), ' ') << screenText(p);
    EXPECT_EQ(laterArticles(p), 0) << screenText(p);
    // X counts all of them read: the join file gives the old number up.
    send(p, "X");
    EXPECT_EQ(waitExit(p, 30000), 0) << tail(p.output);
    EXPECT_EQ(site.joinText(), group + " 3\r\n");
    const std::string log = stderrText(p);
    EXPECT_EQ(occurrences(log, "renumbered"), 1) << log;
    EXPECT_NE(log.find("vantrel: group sci.electronics: renumbered - highest article 3 is below "
                       "the join file's 42\n"),
              std::string::npos)
        << log;
  }
}

// W writes the selected articles as the spool holds them whether they come
// from the server or from INN's own folders: the same file either way, each
// article whole, with no mark of the server's wire format left in it.
TEST(Nntp, WrittenArticlesAreTheSameThroughNntpAndTheSpool) {
  auto inn = innWith({"talk.religion.misc"}, 30);
  SKIP_WITHOUT_INN(inn);
  Site site = spoolSiteOf(*inn);
  std::string written[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "spool" : "nntp");
    site.setJoin({"talk.religion.misc 0"});
    auto program = doorAtFirstPage(site, i == 0 ? "" : test_support::innReaderAddress(*inn));
    send(*program, "ac");
    ASSERT_TRUE(sendAndWaitFor(*program, "WW", "file name: ")) << screenText(*program);
    ASSERT_TRUE(sendAndWaitFor(*program, "saved\r", "2 articles written - press any key "))
        << screenText(*program);
    ASSERT_TRUE(sendAndWaitFor(*program, " ", SelectionFooter));
    send(*program, "Q");
    EXPECT_EQ(waitExit(*program, 30000), 0) << tail(program->output);
    written[i] = site.read("user/alice/saved");
    site.remove("user/alice/saved");
  }
  EXPECT_EQ(written[1], written[0]);
  const std::vector<std::string> lines = crlfLines(written[0]);
  int heads = 0;
  for (const std::string& line : lines) {
    if (line.rfind("Path: ", 0) == 0) ++heads;
    EXPECT_EQ(line.find('\r'), std::string::npos);
  }
  EXPECT_EQ(heads, 2);
  EXPECT_NE(lines.back(), ".");
}
