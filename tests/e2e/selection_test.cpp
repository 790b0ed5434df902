// The selection screen as a user meets it: pages of lettered lines, keys that
// select and page, the prompts, the help page, leaving or changing the
// group, the selected articles written to a file, and the selected
// articles read one after another afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

const std::string Group = "comp.misc";

// Subjects "Topic 01".. of one date sort the lines into number order.
std::string topic(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "Topic %02d", i);
  return text;
}

std::string poster(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "Poster%02d", i);
  return text;
}

// Adds count articles 101.. to a group; subjectOf gives each its subject.
void addArticles(const Site& site, const std::string& group, int count,
                 const std::function<std::string(int)>& subjectOf = topic) {
  for (int i = 1; i <= count; ++i)
    site.addSimpleArticle(group, 100 + i, subjectOf(i),
                          poster(i) + " <site!p" + std::to_string(i) + ">");
}

// A site whose user has joined comp.misc, read up to 100, with count articles
// (and then the other joined groups, empty unless articles are added).
Site groupSite(int count, const std::vector<std::string>& moreJoinLines = {},
               const std::function<std::string(int)>& subjectOf = topic) {
  Site site = makeSite();
  std::vector<std::string> join = {Group + " 100"};
  join.insert(join.end(), moreJoinLines.begin(), moreJoinLines.end());
  site.setJoin(join);
  addArticles(site, Group, count, subjectOf);
  return site;
}

struct Screen {
  std::unique_ptr<Program> program;
  bool door = true;
  int statusRow() const { return door ? 23 : 24; }
  int promptRow() const { return door ? 22 : 23; }
  int pageSize() const { return door ? 19 : 20; }
  // A highlighted cell: reverse video on the serial line, bold on the console.
  bool lit(int column, int row) const {
    return door ? cellReverse(*program, column, row) : cellBold(*program, column, row);
  }
};

// Starts a profile and waits for the first selection page.
Screen start(const Site& site, bool door, const std::vector<std::string>& extraArgs = {}) {
  return Screen{startAtSelection(site, door, extraArgs), door};
}

// Sends keys and waits until the screen holds the text.
bool press(Screen& screen, std::string_view keys, std::string_view text) {
  send(*screen.program, keys);
  return waitForScreen(*screen.program, text);
}

// Sends keys and waits until row `row` reads `text` exactly.
bool pressUntilRow(Screen& screen, std::string_view keys, int row, const std::string& text) {
  send(*screen.program, keys);
  return waitUntil(*screen.program, [&] { return screenRow(*screen.program, row) == text; });
}

// The line of article 100 + i under a letter, as the screen shows it.
std::string lineOf(char letter, int i) {
  std::string line = std::string(1, letter) + " " + poster(i);
  line.resize(26, ' ');
  return line + "1 " + topic(i);
}

std::string statusTail(int percent, int more) {
  return "   " + std::to_string(percent) + "% through this group   " + std::to_string(more) +
         " more on later screen(s)";
}

bool statusEnds(Screen& screen, int percent, int more) {
  std::string row = screenRow(*screen.program, screen.statusRow());
  std::string tail = statusTail(percent, more);
  return row.rfind("?=help  ", 0) == 0 && row.size() == 8 + 8 + tail.size() &&
         row.substr(16) == tail;
}

std::string joinNumber(const Site& site) { return site.joinText(); }

/// Waits until the program has acted on every key sent so far and waits on
/// the page again: the help page asked for now comes only once those keys
/// are done, and the key that leaves it is not acted on. A check that a key
/// did nothing is made after this.
::testing::AssertionResult idleAtPage(Screen& screen) {
  Program& p = *screen.program;
  std::size_t from = p.output.size();
  send(p, "?");
  if (!waitForOutput(p, "press any key to return", 10000, from))
    return ::testing::AssertionFailure() << "no help page:\n" << screenText(p);
  from = p.output.rfind("press any key to return");
  send(p, "!");
  if (!waitForOutput(p, " more on later screen(s)\r\n", 10000, from))
    return ::testing::AssertionFailure() << "the page did not come back:\n" << screenText(p);
  return ::testing::AssertionSuccess();
}

}  // namespace

// Pages of a 45-article group: 19 lines a page on the door's 24 rows, 20 on
// the console's 25; ">" and "<" wrap; a letter past the short last page does
// nothing there.
TEST(Selection, PagesOfAGroup) {
  struct Page {
    int first;    ///< the article number on line a
    int last;     ///< on the page's last line
    int percent;  ///< on the status row
    int more;
  };
  struct Case {
    bool door;
    std::vector<Page> pages;
    char pastLastPage;  ///< a letter beyond the last page's lines
  };
  const Case cases[] = {
      {true, {{1, 19, 42, 26}, {20, 38, 84, 7}, {39, 45, 100, 0}}, 'h'},
      {false, {{1, 20, 44, 25}, {21, 40, 88, 5}, {41, 45, 100, 0}}, 'f'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.door ? "door" : "console");
    Site site = groupSite(45);
    Screen s = start(site, c.door);
    Program& p = *s.program;
    auto shows = [&](const Page& page) {
      const int lastRow = 3 + page.last - page.first;
      return screenRow(p, 3) == lineOf('a', page.first) &&
             screenRow(p, lastRow) ==
                 lineOf(static_cast<char>('a' + page.last - page.first), page.last) &&
             screenRow(p, lastRow + 1).empty() && statusEnds(s, page.percent, page.more);
    };
    EXPECT_EQ(screenRow(p, 1), "comp.misc Articles: 45");
    EXPECT_EQ(screenRow(p, 2), "");
    ASSERT_TRUE(shows(c.pages[0])) << screenText(p);
    for (int page : {1, 2, 0}) {  // forward, wrapping to the first page
      send(p, ">");
      ASSERT_TRUE(waitUntil(p, [&] { return shows(c.pages[page]); })) << page << "\n"
                                                                      << screenText(p);
    }
    for (int page : {2, 1, 0, 2}) {  // back, wrapping to the last page
      send(p, "<");
      ASSERT_TRUE(waitUntil(p, [&] { return shows(c.pages[page]); })) << page << "\n"
                                                                      << screenText(p);
    }
    send(p, std::string(1, c.pastLastPage));
    ASSERT_TRUE(idleAtPage(s));
    EXPECT_FALSE(s.lit(1, 3 + c.pastLastPage - 'a'));
    EXPECT_TRUE(shows(c.pages[2])) << screenText(p);
    send(p, "Q");
    EXPECT_EQ(waitExit(p), 0);
  }
}

// Above 100 articles the percentage is worked out in tenths, so the last
// page of 105 shows 105%.
TEST(Selection, PercentageAboveAHundredArticles) {
  Site site = groupSite(105);
  Screen s = start(site, true);
  Program& p = *s.program;
  EXPECT_TRUE(statusEnds(s, 19, 86)) << screenRow(p, 23);
  send(p, "<");
  ASSERT_TRUE(waitForScreen(p, statusTail(105, 0))) << screenRow(p, 23);
  EXPECT_TRUE(statusEnds(s, 105, 0)) << screenRow(p, 23);
  EXPECT_EQ(screenRow(p, 13), "");  // the last page holds rows 96..105: "a" to "j"
  EXPECT_EQ(screenRow(p, 12).substr(0, 2), "j ");
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
}

// A selected line is highlighted in its written fields only; selecting it
// again puts it back to normal with the same text.
TEST(Selection, SelectedLinesAreHighlighted) {
  for (bool door : {true, false}) {
    Site site = groupSite(5);
    Screen s = start(site, door);
    Program& p = *s.program;
    send(p, "c");
    ASSERT_TRUE(waitUntil(p, [&] { return s.lit(1, 5); })) << door;
    EXPECT_TRUE(s.lit(3, 5));
    EXPECT_TRUE(s.lit(29, 5));
    EXPECT_FALSE(s.lit(2, 5));
    EXPECT_FALSE(s.lit(28, 5));
    EXPECT_FALSE(s.lit(1, 4));
    EXPECT_EQ(screenRow(p, 5), lineOf('c', 3));
    send(p, "c");
    ASSERT_TRUE(waitUntil(p, [&] { return !s.lit(1, 5); })) << door;
    EXPECT_EQ(screenRow(p, 5), lineOf('c', 3));
    // "@" reverses the page.
    send(p, "b@");
    ASSERT_TRUE(waitUntil(p, [&] { return s.lit(1, 3) && s.lit(1, 7) && !s.lit(1, 4); })) << door;
    send(p, "Q");
    EXPECT_EQ(waitExit(p), 0);
  }
}

// "c-" waits on the prompt row; "f" selects c to f and clears the prompt.
// "*" selects the run of one subject, past the page too.
TEST(Selection, RangeAndSameSubject) {
  // Articles 8 to 22 share the subject "Topic 08+", which sorts after 07.
  Site site = groupSite(
      25, {}, [](int i) { return i >= 8 && i <= 22 ? std::string("Topic 08+") : topic(i); });
  Screen s = start(site, true);
  Program& p = *s.program;
  ASSERT_TRUE(pressUntilRow(s, "c-", 22, "c-"));
  EXPECT_FALSE(s.lit(1, 6));
  send(p, "f");
  ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, 22).empty() && s.lit(1, 8); }));
  for (int row = 5; row <= 8; ++row) EXPECT_TRUE(s.lit(1, row)) << row;
  EXPECT_FALSE(s.lit(1, 4));
  EXPECT_FALSE(s.lit(1, 9));
  // Line h is the first of the run; the run goes on to article 22 on page 2.
  EXPECT_EQ(screenRow(p, 10).substr(28), "Topic 08+");
  EXPECT_EQ(screenRow(p, 11).substr(28), "-");
  send(p, "h*");
  ASSERT_TRUE(waitUntil(p, [&] { return s.lit(1, 21); }));
  for (int row = 10; row <= 21; ++row) EXPECT_TRUE(s.lit(1, row)) << row;
  // The next page starts inside the run and shows its subject on line a.
  ASSERT_TRUE(pressUntilRow(s, ">", 6, lineOf('d', 23)));
  EXPECT_EQ(screenRow(p, 3).substr(28), "Topic 08+");
  EXPECT_EQ(screenRow(p, 4).substr(28), "-");
  EXPECT_TRUE(s.lit(1, 3));
  EXPECT_TRUE(s.lit(1, 5));
  EXPECT_FALSE(s.lit(1, 6));
  // A key between the letter and "*" (here an arrow key) makes "*" do nothing.
  send(p, "d\x1b[A*");
  ASSERT_TRUE(idleAtPage(s));
  EXPECT_TRUE(s.lit(1, 6));
  EXPECT_FALSE(s.lit(1, 7));
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
}

// Space on the last page ends the screen; the selected articles of all pages
// are then read in order, and the join file records the highest one read.
TEST(Selection, SelectedArticlesAreReadInOrder) {
  Site site = groupSite(25);
  Screen s = start(site, true);
  Program& p = *s.program;
  send(p, "db b");
  ASSERT_TRUE(waitUntil(p, [&] { return s.lit(1, 4) && screenRow(p, 4) == lineOf('b', 21); }));
  ASSERT_TRUE(press(s, " ", "Subject: Topic 02"));
  ASSERT_TRUE(press(s, "n", "Subject: Topic 04"));
  ASSERT_TRUE(press(s, "p", "Subject: Topic 02"));
  ASSERT_TRUE(press(s, "n", "Subject: Topic 04"));
  ASSERT_TRUE(press(s, "n", "Subject: Topic 21"));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(joinNumber(site), "comp.misc 121\r\n");
}

// An article file removed after the scan is passed over when its turn comes
// and does not count as read.
TEST(Selection, VanishedArticleIsPassedOver) {
  Site site = groupSite(5);
  Screen s = start(site, true);
  Program& p = *s.program;
  send(p, "be");
  ASSERT_TRUE(waitUntil(p, [&] { return s.lit(1, 7); }));
  site.remove(Site::groupPath(Group) + "/105");
  ASSERT_TRUE(press(s, " ", "Subject: Topic 02"));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(joinNumber(site), "comp.misc 102\r\n");
}

// Z shows the page's selected articles without marking them read, then
// clears the page; N then leaves with nothing read.
TEST(Selection, BrowseThisPage) {
  Site site = groupSite(5);
  Screen s = start(site, false);
  Program& p = *s.program;
  send(p, "bd");
  ASSERT_TRUE(waitUntil(p, [&] { return s.lit(1, 6); }));
  ASSERT_TRUE(press(s, "Z", "Subject: Topic 02"));
  ASSERT_TRUE(press(s, "n", "Subject: Topic 04"));
  ASSERT_TRUE(press(s, "n", "more on later screen(s)"));
  EXPECT_EQ(screenRow(p, 4), lineOf('b', 2));
  EXPECT_FALSE(s.lit(1, 4));
  EXPECT_FALSE(s.lit(1, 6));
  send(p, "N");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(joinNumber(site), "comp.misc 100\r\n");
}

// Leaving keys and what the join file keeps: X marks all read, Q ends the
// program with nothing read, N goes on to the next group.
TEST(Selection, LeavingTheGroup) {
  struct Case {
    const char* keys;
    const char* join;
    bool secondGroupShown;
  } cases[] = {
      {"X", "comp.misc 105\r\nnews.misc 0\r\n", true},
      {"bQ", "comp.misc 100\r\nnews.misc 0\r\n", false},
      {"N", "comp.misc 100\r\nnews.misc 0\r\n", true},
  };
  for (const Case& c : cases) {
    Site site = groupSite(5, {"news.misc 0"});
    addArticles(site, "news.misc", 3);
    Screen s = start(site, true);
    Program& p = *s.program;
    send(p, c.keys);
    if (c.secondGroupShown) {
      ASSERT_TRUE(waitForScreen(p, "news.misc Articles: 3")) << c.keys;
      send(p, "Q");
    }
    EXPECT_EQ(waitExit(p), 0) << c.keys;
    EXPECT_EQ(joinNumber(site), c.join) << c.keys;
    EXPECT_EQ(p.output.find("news.misc Articles:") != std::string::npos, c.secondGroupShown)
        << c.keys;
  }
}

// G jumps to a joined group typed on the prompt row; an unknown name leaves
// the page as it was. P goes back to the group on the line before.
TEST(Selection, GroupJumps) {
  Site site = groupSite(5, {"news.misc 0", "alt.test 0"});
  addArticles(site, "news.misc", 3);
  addArticles(site, "alt.test", 2);
  Screen s = start(site, true);
  Program& p = *s.program;
  send(p, "b");
  ASSERT_TRUE(pressUntilRow(s, "G", 22, "New Group:"));
  // A group the site does not carry is named as such; a key clears the row.
  ASSERT_TRUE(pressUntilRow(s, "no.such\r", 22, "no such group - press any key"));
  ASSERT_TRUE(pressUntilRow(s, " ", 22, ""));
  EXPECT_EQ(screenRow(p, 1), "comp.misc Articles: 5");
  EXPECT_TRUE(s.lit(1, 4));
  // P in the first group of the join file does nothing.
  send(p, "P");
  ASSERT_TRUE(idleAtPage(s));
  EXPECT_EQ(screenRow(p, 1), "comp.misc Articles: 5");
  EXPECT_TRUE(s.lit(1, 4));
  // Leaving for alt.test reads the selected b first.
  ASSERT_TRUE(press(s, "Galt.test\r", "Subject: Topic 02"));
  ASSERT_TRUE(press(s, "n", "alt.test Articles: 2"));
  EXPECT_EQ(joinNumber(site), "comp.misc 102\r\nnews.misc 0\r\nalt.test 0\r\n");
  ASSERT_TRUE(press(s, "P", "news.misc Articles: 3"));
  // comp.misc was read up to 102 on the way out.
  ASSERT_TRUE(press(s, "P", "comp.misc Articles: 3"));
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
}

TEST(Selection, HelpPage) {
  Site site = groupSite(5);
  Screen s = start(site, true);
  Program& p = *s.program;
  send(p, "b");
  ASSERT_TRUE(press(s, "?", "press any key to return"));
  EXPECT_EQ(screenRow(p, 1), "vantrel v0.9 - newsreader-under-development");
  EXPECT_EQ(screenRow(p, 4), "letter - toggle whether or not to read that article");
  EXPECT_EQ(screenRow(p, 9), "P,G - go to previous group, or to a joined group by its name");
  EXPECT_EQ(screenRow(p, 17), "W   - write selected articles (this or all pages)");
  EXPECT_EQ(screenRow(p, 20), "?   - help");
  EXPECT_EQ(screenRow(p, 22), "press any key to return");
  EXPECT_EQ(screenRow(p, 15), "Q   - quit: leave at once, the selections not read");
  // The key that leaves the help page is not acted on.
  ASSERT_TRUE(press(s, "d", "comp.misc Articles: 5"));
  ASSERT_TRUE(idleAtPage(s));
  EXPECT_TRUE(s.lit(1, 4));
  EXPECT_FALSE(s.lit(1, 6));
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
}

namespace {

const std::string WriteQuestion = "write selected articles: <Enter> this page, <W> all pages ";

// Article 100 + i as W writes it: the stored lines, each ended by CR LF.
std::string writtenArticle(const Site& site, int i) {
  std::string text;
  for (char c : site.read(Site::groupPath(Group) + "/" + std::to_string(100 + i))) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// W, the scope key (Enter or W) and a file name, up to the notice that
// follows; the key that leaves the notice brings the page back.
::testing::AssertionResult writeSelected(Screen& s, const std::string& scope,
                                         const std::string& name, const std::string& notice) {
  Program& p = *s.program;
  if (!pressUntilRow(s, "W", s.promptRow(), WriteQuestion.substr(0, WriteQuestion.size() - 1)))
    return ::testing::AssertionFailure() << "no question:\n" << screenText(p);
  if (!press(s, scope, "file name:"))
    return ::testing::AssertionFailure() << "no file name asked:\n" << screenText(p);
  // The screen shows a row without its trailing blanks.
  if (!press(s, name + "\r", notice.substr(0, notice.find_last_not_of(' ') + 1)))
    return ::testing::AssertionFailure() << "no notice " << notice << ":\n" << screenText(p);
  if (!press(s, " ", " more on later screen(s)"))
    return ::testing::AssertionFailure() << "the page did not come back:\n" << screenText(p);
  return ::testing::AssertionSuccess();
}

}  // namespace

// W then Enter writes this page's selected articles, whole and in table
// order, at the end of a file in the home ("/" as "\\"); W twice writes
// those of every page. The rows stay selected, and nothing counts as read.
TEST(Selection, WriteSelectedArticlesOfThisPageOrAll) {
  Site site = groupSite(25);
  // Article 104 has a line longer than any piece read at a time.
  site.addArticle(
      Group, 104,
      {"From: " + poster(4) + " <site!p4>", "Newsgroups: " + Group, "Subject: " + topic(4),
       "Date: Mon, 5 Jun 1995 12:34:56 GMT", "Message-ID: <104@scratch>"},
      "long " + std::string(9000, 'x') + " end\nlast line\n");
  std::filesystem::create_directories(site.path("user/alice/sub"));
  site.write("user/alice/saved", "kept before\r\n");
  Screen s = start(site, true);
  Program& p = *s.program;
  send(p, "db>b");
  ASSERT_TRUE(waitUntil(p, [&] { return s.lit(1, 4) && screenRow(p, 4) == lineOf('b', 21); }));
  ASSERT_TRUE(pressUntilRow(s, "<", 4, lineOf('b', 2)));
  ASSERT_TRUE(writeSelected(s, "\r", "saved", "2 articles written - press any key "));
  EXPECT_EQ(site.read("user/alice/saved"),
            "kept before\r\n" + writtenArticle(site, 2) + writtenArticle(site, 4));
  ASSERT_TRUE(writeSelected(s, "W", "sub/all", "3 articles written - press any key "));
  EXPECT_EQ(site.read("user/alice/sub/all"),
            writtenArticle(site, 2) + writtenArticle(site, 4) + writtenArticle(site, 21));
  EXPECT_TRUE(s.lit(1, 4));
  EXPECT_TRUE(s.lit(1, 6));
  // Another key than Enter or W after W writes nothing and asks for no name.
  ASSERT_TRUE(
      pressUntilRow(s, "W", s.promptRow(), WriteQuestion.substr(0, WriteQuestion.size() - 1)));
  ASSERT_TRUE(pressUntilRow(s, "x", s.promptRow(), ""));
  // A page with nothing selected has nothing to write.
  ASSERT_TRUE(pressUntilRow(s, ">", 4, lineOf('b', 21)));
  send(p, "b");
  ASSERT_TRUE(waitUntil(p, [&] { return !s.lit(1, 4); }));
  ASSERT_TRUE(pressUntilRow(s, "W\r", s.promptRow(),
                            "no articles selected - nothing written - press any key"));
  ASSERT_TRUE(press(s, " ", " more on later screen(s)"));
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(joinNumber(site), "comp.misc 100\r\n");
}

// A name that W may not use leaves every file as it was and says so: for a
// caller who is not trusted, a link at the name or at a folder on the way,
// one of the program's own files, a path out of the home; for a trusted
// user, a link at the name. The console's trusted user writes anywhere.
TEST(Selection, WriteSelectedRefusesNamesThePagerRefuses) {
  namespace fs = std::filesystem;
  const std::string precious = "not to be changed\n";
  struct Case {
    bool door;  ///< the door's caller, not trusted; else the console's trusted user
    const char* typed;
    const char* notice;
    const char* written;  ///< the site file that then holds the articles, if any
  };
  const Case cases[] = {
      {true, "notes", RefusedNameNotice.c_str(), nullptr},
      {true, "away/notes", RefusedNameNotice.c_str(), nullptr},
      {true, "join", RefusedNameNotice.c_str(), nullptr},
      {true, "../bob/notes", RefusedNameNotice.c_str(), nullptr},
      {true, "c:\\elsewhere\\all", RefusedNameNotice.c_str(), nullptr},
      {false, "c:\\user\\alice\\notes", RefusedNameNotice.c_str(), nullptr},
      {false, "c:\\elsewhere\\all", "2 articles written - press any key ", "elsewhere/all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.door ? "door: " : "console: ") + c.typed);
    Site site = groupSite(5);
    const std::string join = site.joinText();
    site.write("precious", precious);
    fs::create_directories(site.path("elsewhere"));
    fs::create_directories(site.path("user/bob"));
    ASSERT_EQ(::symlink(site.path("precious").c_str(), site.path("user/alice/notes").c_str()), 0);
    ASSERT_EQ(::symlink(site.path("elsewhere").c_str(), site.path("user/alice/away").c_str()), 0);
    Screen s = start(site, c.door);
    Program& p = *s.program;
    send(p, "ac");
    ASSERT_TRUE(waitUntil(p, [&] { return s.lit(1, 5); }));
    ASSERT_TRUE(writeSelected(s, "W", c.typed, c.notice));
    send(p, "Q");
    EXPECT_EQ(waitExit(p), 0);
    EXPECT_EQ(site.read("precious"), precious);
    EXPECT_TRUE(fs::is_symlink(site.path("user/alice/notes")));
    EXPECT_EQ(site.read("user/alice/join"), join);
    EXPECT_FALSE(site.exists("user/bob/notes"));
    if (c.written != nullptr)
      EXPECT_EQ(site.read(c.written), writtenArticle(site, 1) + writtenArticle(site, 3));
    else
      EXPECT_TRUE(fs::is_empty(site.path("elsewhere")));
  }
}

// A selected article removed after the scan is passed over and counted;
// when none is left to write, no file is made.
TEST(Selection, WriteSelectedPassesOverVanishedArticles) {
  Site site = groupSite(5);
  Screen s = start(site, true);
  Program& p = *s.program;
  send(p, "bd");
  ASSERT_TRUE(waitUntil(p, [&] { return s.lit(1, 6); }));
  site.remove(Site::groupPath(Group) + "/104");
  ASSERT_TRUE(
      writeSelected(s, "\r", "saved", "1 article written, 1 not to be had - press any key "));
  EXPECT_EQ(site.read("user/alice/saved"), writtenArticle(site, 2));
  site.remove(Site::groupPath(Group) + "/102");
  ASSERT_TRUE(
      writeSelected(s, "W", "other", "0 articles written, 2 not to be had - press any key "));
  EXPECT_FALSE(site.exists("user/alice/other"));
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
}
