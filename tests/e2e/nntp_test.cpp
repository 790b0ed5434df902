// News read from an NNTP server: a private INN fed with real 1993 articles
// through rnews, the same groups read through NNTP and through INN's own
// tradspool folders by both programs, and the server's faults (a dropped
// connection, a refused login) as the caller and the sysop meet them.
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

#define SKIP_WITHOUT_INN(inn)                                               \
  do {                                                                      \
    if (sharedDir().empty()) GTEST_SKIP() << "no shared 1993 articles";     \
    if (!(inn)->notHere.empty()) GTEST_SKIP() << (inn)->notHere;            \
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

/// The number of articles on later pages that the footer of the screen names; -1 when none is shown.
int laterArticles(Program& program) {
  std::smatch found;
  const std::string screen = screenText(program);
  if (!std::regex_search(screen, found, std::regex("([0-9]+) more on later screen\\(s\\)"))) return -1;
  return std::stoi(found[1]);
}

/// Runs the session through every group: each selection page is recorded and
/// the next one asked for with ">", and N leaves the group after its last.
Walk walkEveryPage(const Launch& how) {
  Walk walk;
  auto program = launch(how);
  while (true) {
    if (!waitUntil(*program, [&] { return program->exited || laterArticles(*program) >= 0; }, 60000)) {
      ADD_FAILURE() << "no selection page came: " << tail(program->output);
      break;
    }
    if (program->exited) break;
    // The footer's clock is the one thing two runs may show differently.
    walk.pages.push_back(
        std::regex_replace(screenText(*program), std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:mm:ss"));
    if (laterArticles(*program) > 0) {
      const std::string before = screenText(*program);
      send(*program, ">");
      EXPECT_TRUE(waitUntil(*program, [&] { return screenText(*program) != before; })) << before;
    } else {
      const std::size_t from = program->output.size();
      send(*program, "N");
      waitUntil(*program, [&] { return program->exited || program->output.size() > from + 10; });
      pump(*program, 50);
    }
  }
  walk.exitCode = waitExit(*program, 60000);
  std::smatch found;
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
  const std::vector<std::string> groups = {"alt.atheism", "talk.religion.misc", "talk.politics.guns"};
  auto inn = innWith(groups, 120);
  SKIP_WITHOUT_INN(inn);
  Site site = spoolSiteOf(*inn);
  const std::vector<std::string> join = {"alt.atheism 0", "talk.religion.misc 0", "talk.politics.guns 5"};
  site.setKill({"From: mathew", "Newsgroups: talk.politics.guns", "From: Veal"});
  for (bool door : {true, false}) {
    site.setJoin(join);
    const Walk spool = walkEveryPage(sessionLaunch(site, door, ""));
    const std::string spoolJoin = site.joinText();
    site.setJoin(join);
    const Walk nntp = walkEveryPage(sessionLaunch(site, door, test_support::innReaderAddress(*inn)));
    EXPECT_EQ(spool.exitCode, 0);
    EXPECT_EQ(nntp.exitCode, 0);
    ASSERT_EQ(spool.progress.size(), 3u);
    EXPECT_NE(spool.progress[0].find("k "), std::string::npos) << "nothing killed: " << spool.progress[0];
    EXPECT_NE(spool.progress[1].find("s "), std::string::npos) << "no cross-post passed over";
    EXPECT_EQ(nntp.progress, spool.progress);
    ASSERT_GE(spool.pages.size(), 6u);
    ASSERT_EQ(nntp.pages.size(), spool.pages.size());
    for (std::size_t i = 0; i < spool.pages.size(); ++i)
      EXPECT_EQ(nntp.pages[i], spool.pages[i]) << (door ? "door" : "local") << " page " << i;
    EXPECT_EQ(site.joinText(), spoolJoin);
  }
}
