// Callers and their groups: a new caller's join file from the site's
// default, and the group list of the selection screen's J key, where a
// caller joins and leaves groups, alone or in two sessions at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

const std::string ListTitle = "Groups to join or leave";
// The join question as the screen shows it (a row loses its trailing blank).
const std::string JoinQuestion = "<a>ll its articles new, or <n>ew ones from now?";

// Rows of the group list: the title on row 1, lettered groups from row 3.
std::string listRow(char letter, bool joined, const std::string& group) {
  return std::string(1, letter) + (joined ? " * " : "   ") + group;
}

// A group-list row without its count of new articles (columns 70-80).
std::string listedRow(Program& p, int row) {
  std::string text = screenRow(p, row).substr(0, 69);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The group list of groupSite() as the list shows it: five groups, the two
// joined marked, nothing after them.
void expectGroupSiteList(Program& p) {
  EXPECT_EQ(listedRow(p, 3), listRow('a', false, "alt.test"));
  EXPECT_EQ(listedRow(p, 4), listRow('b', true, "comp.misc"));
  EXPECT_EQ(listedRow(p, 5), listRow('c', false, "comp.os.ms-windows.misc"));
  EXPECT_EQ(listedRow(p, 6), listRow('d', false, "local.chat"));
  EXPECT_EQ(listedRow(p, 7), listRow('e', true, "rec.food"));
  EXPECT_EQ(screenRow(p, 8), "");
}

// The count of new articles at the end of a group-list row.
std::string countOfRow(Program& p, int row) {
  const std::string text = screenRow(p, row);
  return text.size() > 69 ? text.substr(text.find_first_not_of(' ', 69)) : "";
}

// A site whose spool holds: comp.misc (101-103, joined), alt.test (1-5),
// rec.food (7, joined), a full-name folder comp/os/ms-windows/misc (40),
// and local.chat, which the forum set puts in c:\chat (2).
Site groupSite() {
  Site site = makeSite();
  for (int i = 101; i <= 103; ++i)
    site.addSimpleArticle("comp.misc", i, "misc " + std::to_string(i));
  for (int i = 1; i <= 5; ++i) site.addSimpleArticle("alt.test", i, "test " + std::to_string(i));
  site.addSimpleArticle("rec.food", 7, "soup");
  site.write("news/comp/os/ms-windows/misc/40", "Subject: windows\nFrom: w@x\n\nbody\n");
  site.write("news/empty/.keep", "");  // a folder without article files is no group
  site.write("chat/2", "Subject: chat\nFrom: c@x\n\nbody\n");
  site.write("waffle/system/usenet", "DEFAULT /dir=c:\\news\r\nlocal.chat /dir=c:\\chat\r\n");
  site.setJoin({"comp.misc 100", "rec.food 0"});
  return site;
}

// Opens the group list from the first selection screen.
std::unique_ptr<Program> openList(const Site& site, bool door) {
  auto p = startAtSelection(site, door);
  send(*p, "J");
  EXPECT_TRUE(waitForScreen(*p, ListTitle)) << screenText(*p);
  return p;
}

}  // namespace

TEST(Groups, NewCallerStartsWithTheSiteDefault) {
  const std::string defaultText = "comp.misc 0\r\nalt.test 3\r\n";
  struct Case {
    const char* staticLine;   // how the site names its default
    const char* defaultPath;  // where it is, under the site
  } cases[] = {
      {"", "waffle/system/join.default"},
      {"joinfile: c:\\waffle\\newcomer\r\n", "waffle/newcomer"},
  };
  for (const Case& c : cases) {
    Site site = groupSite();
    site.setStatic(c.staticLine);
    site.write(c.defaultPath, defaultText);
    site.remove("user/alice");
    auto p = startAtSelection(site, true);
    EXPECT_EQ(screenRow(*p, 1), "comp.misc Articles: 3") << c.defaultPath;
    EXPECT_EQ(site.joinText(), defaultText);
    send(*p, "Q");
    EXPECT_EQ(waitExit(*p), 0);
    // A home that exists without a join file gets the default too.
    site.remove("user/alice/join");
    site.remove("user/alice/join.bak");
    auto again = startAtSelection(site, false);
    send(*again, "Q");
    EXPECT_EQ(waitExit(*again), 0);
    EXPECT_EQ(site.joinText(), defaultText);
  }
}

TEST(Groups, NoDefaultKeepsTheMissingJoinFileMessage) {
  Site site = groupSite();
  site.remove("user/alice");
  Finished run = runToEnd(profileLaunch(site, true));
  EXPECT_EQ(run.code(), 1);
  EXPECT_TRUE(hasLine(run, "join file c:\\user\\alice\\join not found.")) << run.output;
  EXPECT_FALSE(site.exists("user/alice"));
}

TEST(Groups, ListShowsEveryGroupOfTheSpoolAndForumSetWithJoinedOnesMarked) {
  for (bool door : {true, false}) {
    Site site = groupSite();
    auto p = openList(site, door);
    expectGroupSiteList(*p);
    // Each row ends with the articles new for the caller: all of a group not
    // joined, those above the join number of a joined one.
    const std::vector<std::string> counts = {"5 new", "3 new", "1 new", "1 new", "1 new"};
    for (int row = 3; row <= 7; ++row)
      EXPECT_EQ(countOfRow(*p, row), counts[static_cast<std::size_t>(row - 3)]) << row;
    // Back on the selection screen, nothing changed.
    send(*p, "\r");
    ASSERT_TRUE(waitForScreen(*p, "comp.misc Articles: 3")) << screenText(*p);
    send(*p, "Q");
    EXPECT_EQ(waitExit(*p), 0);
    EXPECT_EQ(site.joinText(), "comp.misc 100\r\nrec.food 0\r\n");
  }
}

TEST(Groups, ListPagesInTheLetteredStyle) {
  Site site = makeSite();
  site.addSimpleArticle("comp.misc", 1, "one");
  site.setJoin({"comp.misc 0"});
  for (int i = 1; i <= 30; ++i)
    site.addSimpleArticle("g" + std::string(i < 10 ? "0" : "") + std::to_string(i), 1, "x");
  auto p = openList(site, true);
  EXPECT_EQ(listedRow(*p, 3), listRow('a', true, "comp.misc"));
  EXPECT_EQ(listedRow(*p, 21), listRow('s', false, "g18"));
  send(*p, ">");
  ASSERT_TRUE(waitUntil(*p, [&] { return listedRow(*p, 3) == listRow('a', false, "g19"); }))
      << screenText(*p);
  EXPECT_EQ(listedRow(*p, 14), listRow('l', false, "g30"));
  EXPECT_EQ(screenRow(*p, 15), "");
  // A letter on the second page acts on that page's group.
  send(*p, "b");
  ASSERT_TRUE(waitForScreen(*p, JoinQuestion)) << screenText(*p);
  send(*p, "a");
  ASSERT_TRUE(waitUntil(*p, [&] { return listedRow(*p, 4) == listRow('b', true, "g20"); }))
      << screenText(*p);
  EXPECT_EQ(site.joinText(), "comp.misc 0\r\ng20 0\r\n");
  send(*p, "b");
  ASSERT_TRUE(waitUntil(*p, [&] { return listedRow(*p, 4) == listRow('b', false, "g20"); }));
  EXPECT_EQ(site.joinText(), "comp.misc 0\r\n");
  send(*p, "<");
  ASSERT_TRUE(waitUntil(*p, [&] { return listedRow(*p, 3) == listRow('a', true, "comp.misc"); }));
  send(*p, "\rQ");
  EXPECT_EQ(waitExit(*p), 0);
}

TEST(Groups, JoinReadAndLeaveThroughTheList) {
  Site site = groupSite();
  auto p = openList(site, true);
  // Join alt.test with all its articles new and local.chat from now on;
  // leave rec.food.
  send(*p, "a");
  ASSERT_TRUE(waitForScreen(*p, JoinQuestion)) << screenText(*p);
  send(*p, "a");
  ASSERT_TRUE(waitUntil(*p, [&] { return listedRow(*p, 3) == listRow('a', true, "alt.test"); }))
      << screenText(*p);
  send(*p, "d");
  ASSERT_TRUE(waitForScreen(*p, JoinQuestion));
  send(*p, "n");
  ASSERT_TRUE(waitUntil(*p, [&] { return listedRow(*p, 6) == listRow('d', true, "local.chat"); }));
  send(*p, "e");
  ASSERT_TRUE(waitUntil(*p, [&] { return listedRow(*p, 7) == listRow('e', false, "rec.food"); }));
  EXPECT_EQ(site.joinText(), "comp.misc 100\r\nalt.test 0\r\nlocal.chat 2\r\n");
  // A question answered with another key joins nothing.
  send(*p, "c");
  ASSERT_TRUE(waitForScreen(*p, JoinQuestion));
  send(*p, "x");
  ASSERT_TRUE(
      waitUntil(*p, [&] { return screenText(*p).find(JoinQuestion) == std::string::npos; }));
  EXPECT_EQ(listedRow(*p, 5), listRow('c', false, "comp.os.ms-windows.misc"));
  // The full-name folder's group from now on: its folder's highest number.
  send(*p, "c");
  ASSERT_TRUE(waitForScreen(*p, JoinQuestion));
  send(*p, "n");
  ASSERT_TRUE(waitUntil(
      *p, [&] { return listedRow(*p, 5) == listRow('c', true, "comp.os.ms-windows.misc"); }));

  // Back to comp.misc, on to alt.test, and read its first article.
  send(*p, "\r");
  ASSERT_TRUE(waitForScreen(*p, "comp.misc Articles: 3"));
  send(*p, "N");
  ASSERT_TRUE(waitForScreen(*p, "alt.test Articles: 5")) << screenText(*p);
  send(*p, "a ");
  ASSERT_TRUE(waitForScreen(*p, "test 1")) << screenText(*p);
  send(*p, "n");
  // local.chat and comp.os.ms-windows.misc have nothing new: the loop ends.
  EXPECT_EQ(waitExit(*p), 0) << screenText(*p);
  EXPECT_EQ(site.joinText(),
            "comp.misc 100\r\nalt.test 1\r\nlocal.chat 2\r\ncomp.os.ms-windows.misc 40\r\n");
}

// Leaving the group on screen: its selected articles are still read, and the
// loop goes on with the group that followed it in the join file.
TEST(Groups, LeavingTheGroupOnScreenGoesOnWithTheNextOne) {
  Site site = groupSite();
  site.setJoin({"comp.misc 100", "rec.food 0"});
  auto p = startAtSelection(site, true);
  send(*p, "aJ");
  ASSERT_TRUE(waitForScreen(*p, ListTitle));
  send(*p, "b");
  ASSERT_TRUE(waitUntil(*p, [&] { return listedRow(*p, 4) == listRow('b', false, "comp.misc"); }));
  send(*p, "\r");
  ASSERT_TRUE(waitForScreen(*p, "comp.misc Articles: 3"));
  send(*p, " ");
  ASSERT_TRUE(waitForScreen(*p, "misc 101")) << screenText(*p);
  send(*p, "n");
  ASSERT_TRUE(waitForScreen(*p, "rec.food Articles: 1")) << screenText(*p);
  send(*p, "Q");
  EXPECT_EQ(waitExit(*p), 0);
  EXPECT_EQ(site.joinText(), "rec.food 0\r\n");
}

TEST(Groups, TwoSessionsJoiningAtOnceKeepBothChanges) {
  Site site = groupSite();
  auto door = openList(site, true);
  auto console = openList(site, false);
  // Each list was drawn before the other session changed anything.
  send(*door, "a");
  send(*console, "d");
  ASSERT_TRUE(waitForScreen(*door, JoinQuestion));
  ASSERT_TRUE(waitForScreen(*console, JoinQuestion));
  send(*door, "a");
  send(*console, "n");
  ASSERT_TRUE(
      waitUntil(*door, [&] { return listedRow(*door, 3) == listRow('a', true, "alt.test"); }));
  ASSERT_TRUE(waitUntil(
      *console, [&] { return listedRow(*console, 6) == listRow('d', true, "local.chat"); }));
  send(*door, "\rQ");
  send(*console, "\rQ");
  EXPECT_EQ(waitExit(*door), 0);
  EXPECT_EQ(waitExit(*console), 0);
  const std::string join = site.joinText();
  EXPECT_EQ(joinFileProblem(join), "") << join;
  EXPECT_NE(join.find("\r\nalt.test 0\r\n"), std::string::npos) << join;
  EXPECT_NE(join.find("\r\nlocal.chat 2\r\n"), std::string::npos) << join;
  EXPECT_EQ(join.rfind("comp.misc 100\r\nrec.food 0\r\n", 0), 0u) << join;
}

TEST(Groups, HelpListsTheJoinKey) {
  Site site = groupSite();
  auto p = startAtSelection(site, true);
  send(*p, "?");
  ASSERT_TRUE(waitForScreen(*p, "press any key to return"));
  EXPECT_NE(screenText(*p).find("J   - join or leave groups"), std::string::npos) << screenText(*p);
  send(*p, " ");
  ASSERT_TRUE(waitForScreen(*p, "comp.misc Articles: 3"));
  send(*p, "Q");
  EXPECT_EQ(waitExit(*p), 0);
}

// Group names that are not plain Usenet names (a path out of the news root,
// the root itself, an option, a drive) are never read, listed, joined or
// jumped to, wherever they come from; join lines holding them stay as they
// are, and the sysop's log names each once.
TEST(Groups, NamesThatAreNotPlainAreNeverUsed) {
  const std::vector<std::string> oddNames = {"../../etc", "..", "-oQ/tmp", "C:x"};
  Site site = groupSite();
  site.write("news/1", "Subject: the news root\nFrom: r@x\n\nbody\n");
  site.write("news/-oQ/3", "Subject: an option\nFrom: o@x\n\nbody\n");
  std::vector<std::string> join = {"comp.misc 100"};
  for (const std::string& name : oddNames) join.push_back(name + " 0");
  join.push_back("rec.food 0");
  site.setJoin(join);
  const std::string joinBefore = site.joinText();

  auto p = startAtSelection(site, true);
  EXPECT_EQ(screenRow(*p, 1), "comp.misc Articles: 3");
  // G with a joined odd name jumps nowhere: it is no group; N passes the odd lines by.
  for (const std::string& name : oddNames) {
    send(*p, "G");
    ASSERT_TRUE(waitForOutput(*p, "New Group: ", 10000, p->output.size() - 1));
    ASSERT_TRUE(sendAndWaitFor(*p, name + "\r", "no such group - press any key")) << name;
    send(*p, " ");
  }
  EXPECT_EQ(screenRow(*p, 1), "comp.misc Articles: 3");
  send(*p, "N");
  ASSERT_TRUE(waitForScreen(*p, "rec.food Articles: 1")) << screenText(*p);
  send(*p, "J");
  ASSERT_TRUE(waitForScreen(*p, ListTitle)) << screenText(*p);
  expectGroupSiteList(*p);
  send(*p, "\rQ");
  EXPECT_EQ(waitExit(*p), 0);
  EXPECT_EQ(screenText(*p).find("news root"), std::string::npos);
  EXPECT_EQ(site.joinText(), joinBefore);
  for (const std::string& name : oddNames) {
    const std::string logged =
        "join file line \"" + name + "\": not a plain group name - passed over";
    EXPECT_EQ(occurrences(stderrText(*p), logged), 1) << stderrText(*p);
  }

  // Named at start-up, one is no group either.
  auto named = startAtSelection(site, true, {"-n", ".."});
  EXPECT_EQ(screenRow(*named, 1), "comp.misc Articles: 3");
  EXPECT_NE(named->output.find("not a group name: .. - starting at top of join file"),
            std::string::npos);
  send(*named, "Q");
  EXPECT_EQ(waitExit(*named), 0);
}

// A new caller whose default join file names only groups the site does not
// carry has nothing new: the run offers the group menu instead of ending,
// and a group joined there is read in the same run (the join file is walked
// again from its top), so the caller reads at once what they asked for. The
// sysop's log names the default's missing groups once.
TEST(Groups, ANewCallerWithNothingNewJoinsAndReadsFromTheGroupMenu) {
  for (bool door : {true, false}) {
    SCOPED_TRACE(door ? "door" : "console");
    Site site = groupSite();
    const std::string defaultText = "comp.nothere 0\r\nnews.announce.newusers 0\r\n";
    site.write("waffle/system/join.default", defaultText);
    site.remove("user/alice");
    auto p = launch(profileLaunch(site, door));
    ASSERT_TRUE(waitForOutput(*p, GroupMenuStart)) << p->output;
    EXPECT_EQ(occurrences(p->output, "no new articles\r\n"), 2) << p->output;
    send(*p, "J");
    ASSERT_TRUE(waitForScreen(*p, ListTitle)) << screenText(*p);
    // The default's groups stay listed to be left; alt.test is row a.
    EXPECT_EQ(listedRow(*p, 3), listRow('a', false, "alt.test"));
    EXPECT_EQ(listedRow(*p, 5), listRow('c', true, "comp.nothere"));
    ASSERT_TRUE(sendAndWaitFor(*p, "a", "<n>ew ones from now?")) << screenText(*p);
    send(*p, "a");
    ASSERT_TRUE(waitUntil(*p, [&] { return site.joinText() == defaultText + "alt.test 0\r\n"; }))
        << site.joinText();
    send(*p, "\r");
    ASSERT_TRUE(waitForScreen(*p, "alt.test Articles: 5")) << screenText(*p);
    send(*p, "a ");
    ASSERT_TRUE(waitForScreen(*p, "Subject: test 1")) << screenText(*p);
    send(*p, "Q");
    EXPECT_EQ(waitExit(*p), 0) << tail(p->output);
    EXPECT_EQ(occurrences(p->output, GroupMenuStart.data()), 1);
    EXPECT_EQ(site.joinText().rfind(defaultText + "alt.test ", 0), 0u) << site.joinText();
    EXPECT_NE(site.joinText(), defaultText + "alt.test 0\r\n");  // what was read stays read
    EXPECT_EQ(occurrences(stderrText(*p),
                          "names groups this site does not carry: comp.nothere, "
                          "news.announce.newusers\n"),
              1)
        << stderrText(*p);
  }
}

// Any key but J at the group menu leaves, as the run always ended; a run
// that had news is never offered the menu.
TEST(Groups, TheGroupMenuIsLeftByAnyOtherKeyAndOfferedOnlyWithoutNews) {
  Site site = groupSite();
  site.setJoin({"comp.misc 103", "rec.food 7"});
  auto p = launch(profileLaunch(site, true));
  ASSERT_TRUE(waitForOutput(*p, GroupMenuStart)) << p->output;
  send(*p, "x");
  EXPECT_EQ(waitExit(*p), 0) << tail(p->output);
  EXPECT_EQ(site.joinText(), "comp.misc 103\r\nrec.food 7\r\n");
  EXPECT_EQ(stderrText(*p).find("does not carry"), std::string::npos);  // not a new caller

  site.setJoin({"comp.misc 102", "rec.food 7"});
  Finished run = runToEnd(profileLaunch(site, true));
  EXPECT_EQ(run.code(), 0);
  EXPECT_EQ(run.output.find(GroupMenuStart), std::string::npos) << run.output;
}
