// The article pager as a reader meets it: paging forward and back, moving
// between articles, writing an article to a file, editing it, the help page,
// and articles that change or vanish on disk while they are read.
#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

const std::string Group = "comp.misc";
const std::string GroupDir = Site::groupPath(Group);

/// The lines of a test article: four header lines, an empty line, then body
/// lines that name their own line number ("body line 07").
std::vector<std::string> articleLines(const std::string& subject, int count,
                                      const std::string& date = "Mon, 5 Jun 1995 12:34:56 GMT") {
  std::vector<std::string> lines = {"From: Bob Jones <bob@example.org>", "Newsgroups: " + Group,
                                    "Subject: " + subject, "Date: " + date, ""};
  for (int n = static_cast<int>(lines.size()); n < count; ++n) {
    lines.push_back("body line " + std::string(n < 10 ? "0" : "") + std::to_string(n));
  }
  lines.resize(count);
  return lines;
}

void writeArticle(const Site& site, int number, const std::vector<std::string>& lines) {
  site.write(GroupDir + "/" + std::to_string(number), joinLines(lines, "\n"));
}

Site siteWithJoin() {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  return site;
}

/// True when screen rows from `row` on show the article lines first..last.
bool rowsShow(Program& program, const std::vector<std::string>& lines, int first, int last,
              int row = 1) {
  for (int n = first; n <= last; ++n, ++row) {
    if (screenRow(program, row) != lines[n]) return false;
  }
  return true;
}

/// Waits until the page shows the lines first..last from row 1 and the row
/// after them is empty (the cursor waits there).
::testing::AssertionResult pageShows(Program& program, const std::vector<std::string>& lines,
                                     int first, int last) {
  bool shown = waitUntil(program, [&] {
    return rowsShow(program, lines, first, last) && screenRow(program, last - first + 2).empty();
  });
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected lines " << first << " to " << last << ", screen:\n"
         << screenText(program);
}

}  // namespace

TEST(Pager, BackKeysFollowTheLineCounter) {
  Site site = siteWithJoin();
  auto first = articleLines("first long one", 60, "Mon, 5 Jun 1995 12:00:00 GMT");
  auto second = articleLines("second long one", 60, "Tue, 6 Jun 1995 12:00:00 GMT");
  writeArticle(site, 1, first);
  writeArticle(site, 2, second);
  auto reader = startReading(site, true);
  Program& p = *reader;

  ASSERT_TRUE(pageShows(p, first, 0, 21));
  // Space adds 20 lines (up to 41, counter 42); u shows the page ending at 31.
  send(p, " ");
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, first, 19, 41); })) << screenText(p);
  send(p, "u");
  ASSERT_TRUE(pageShows(p, first, 10, 31));
  // A further u goes to line 20, and the reading adds line 21.
  ASSERT_TRUE(sendAndWaitFor(p, "u", first[21] + "\r\n"));
  ASSERT_TRUE(pageShows(p, first, 0, 21));
  // ^ goes back to the top from further down.
  send(p, "d");
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, first, 10, 32); })) << screenText(p);
  send(p, "^");
  ASSERT_TRUE(pageShows(p, first, 0, 21));

  ASSERT_TRUE(sendAndWaitFor(p, "n", "Subject: second long one"));
  ASSERT_TRUE(pageShows(p, second, 0, 21));
  // u from the first page shows lines 0-11, and the reading fills 12-21.
  std::size_t from = p.output.size();
  send(p, "u");
  ASSERT_TRUE(waitForOutput(p, second[21] + "\r\n", 10000, from));
  ASSERT_TRUE(pageShows(p, second, 0, 21));
  EXPECT_NE(p.output.find("\x1b[2J", from), std::string::npos);
  // The counter now stands at 21 (u set it to 11, the line number, and the
  // reading counted ten lines), so space and u end the page at line 30.
  send(p, " ");
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, second, 19, 41); })) << screenText(p);
  send(p, "u");
  ASSERT_TRUE(pageShows(p, second, 9, 30));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(site.joinText(), Group + " 2\r\n");
}

TEST(Pager, ForwardKeysScrollByTheirSteps) {
  Site site = siteWithJoin();
  auto lines = articleLines("long one", 60);
  writeArticle(site, 1, lines);
  auto reader = startReading(site, false);
  Program& p = *reader;

  // The local profile's page is 23 lines; CR adds one, d eleven, space 21.
  ASSERT_TRUE(pageShows(p, lines, 0, 22));
  send(p, "\r");
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, lines, 0, 23); })) << screenText(p);
  send(p, "d");
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, lines, 11, 34); })) << screenText(p);
  send(p, " ");
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, lines, 32, 55); })) << screenText(p);
  // The rest of the article, then the wait at its end; space leaves it.
  send(p, " ");
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, lines, 36, 59); })) << screenText(p);
  send(p, " ");
  EXPECT_EQ(waitExit(p), 0);
}

TEST(Pager, FullPageArticleWaitsOnceAndShortOneLeavesOnAnyKey) {
  Site site = siteWithJoin();
  auto full = articleLines("exactly a page", 22, "Mon, 5 Jun 1995 12:00:00 GMT");
  auto small = articleLines("short one", 8, "Tue, 6 Jun 1995 12:00:00 GMT");
  writeArticle(site, 1, full);
  writeArticle(site, 2, small);
  auto reader = startReading(site, true);
  Program& p = *reader;

  ASSERT_TRUE(pageShows(p, full, 0, 21));
  // On a full page keys that are no command (capitals included) wait for
  // another key; the help page proves the pager is still on the article.
  std::size_t from = p.output.size();
  send(p, "xNP?");
  ASSERT_TRUE(waitForScreen(p, "press any key to return"));
  EXPECT_EQ(p.output.find("short one", from), std::string::npos);
  send(p, "!");
  ASSERT_TRUE(pageShows(p, full, 0, 21));
  // A forward key at the end leaves it; the short article waits at its end,
  // where "q" leaves it.
  send(p, "d");
  ASSERT_TRUE(pageShows(p, small, 0, 7));
  send(p, "q");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(site.joinText(), Group + " 2\r\n");
}

TEST(Pager, NextAndPreviousArticles) {
  Site site = siteWithJoin();
  auto first = articleLines("first topic", 6, "Mon, 5 Jun 1995 12:00:00 GMT");
  auto second = articleLines("second topic", 6, "Tue, 6 Jun 1995 12:00:00 GMT");
  writeArticle(site, 1, first);
  writeArticle(site, 2, second);
  auto reader = startReading(site, true);
  Program& p = *reader;

  ASSERT_TRUE(pageShows(p, first, 0, 5));
  ASSERT_TRUE(sendAndWaitFor(p, "n", "Subject: second topic"));
  ASSERT_TRUE(pageShows(p, second, 0, 5));
  ASSERT_TRUE(sendAndWaitFor(p, "p", "Subject: first topic"));
  ASSERT_TRUE(pageShows(p, first, 0, 5));
  // Previous on the first selected article shows it again.
  ASSERT_TRUE(sendAndWaitFor(p, "p", "Subject: first topic"));
  ASSERT_TRUE(pageShows(p, first, 0, 5));
  ASSERT_TRUE(sendAndWaitFor(p, "n", "Subject: second topic"));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
}

TEST(Pager, TrustedWriteAppendsWithCrLfAndTurnsSlashes) {
  Site site = siteWithJoin();
  auto lines = articleLines("keep this", 9);
  writeArticle(site, 1, lines);
  site.write("saved/out.txt", "existing\r\n");
  auto reader = startReading(site, false);
  Program& p = *reader;

  ASSERT_TRUE(pageShows(p, lines, 0, 8));
  // An existing file is extended; a missing one is created; an empty name
  // writes nothing. Each time the article is shown again from the top.
  for (const std::string name : {"c:/saved/out.txt", "c:/saved/new.txt", ""}) {
    send(p, "w");
    ASSERT_TRUE(waitForScreen(p, "file name:")) << name << screenText(p);
    EXPECT_EQ(screenRow(p, 23), "file name:") << name;
    if (!name.empty()) {
      ASSERT_TRUE(sendAndWaitFor(p, name + "\r", WrittenNotice)) << name;
      EXPECT_EQ(screenRow(p, 23), "article written - press any key") << name;
      ASSERT_TRUE(sendAndWaitFor(p, " ", lines[8] + "\r\n")) << name;
    } else {
      ASSERT_TRUE(sendAndWaitFor(p, "\r", lines[8] + "\r\n"));
    }
    ASSERT_TRUE(pageShows(p, lines, 0, 8)) << name;
  }
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(site.read("saved/out.txt"), "existing\r\n" + joinLines(lines, "\r\n"));
  EXPECT_EQ(site.read("saved/new.txt"), joinLines(lines, "\r\n"));
}

TEST(Pager, WriteToTheArticleItselfCopiesItOnce) {
  // Larger than any buffer, so a copy that read on to the file's end would
  // meet its own lines and never finish.
  Site site = siteWithJoin();
  auto lines = articleLines("copy of myself", 400);
  for (std::size_t n = 5; n < lines.size(); ++n) lines[n] += " " + std::string(150, '=');
  writeArticle(site, 1, lines);
  auto reader = startReading(site, false);
  Program& p = *reader;
  ASSERT_TRUE(waitForScreen(p, "body line 22"));
  send(p, "w");
  ASSERT_TRUE(waitForScreen(p, "file name:")) << screenText(p);
  ASSERT_TRUE(sendAndWaitFor(p, "c:/news/comp/misc/1\r", WrittenNotice));
  ASSERT_TRUE(sendAndWaitFor(p, " ", "Subject: copy of myself"));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(site.read(GroupDir + "/1"), joinLines(lines, "\n") + joinLines(lines, "\r\n"));
}

// The edit key for a trusted user (a caller who is not trusted is refused,
// see Security.EditKeyIsRefusedForACallerWhoIsNotTrusted): the editor runs
// with the options on the article file, and the changed article is shown
// from its top.
TEST(Pager, EditRunsTheEditorOnTheArticleAndShowsItAgain) {
  Site site = siteWithJoin();
  auto lines = articleLines("to be edited", 30);
  writeArticle(site, 1, lines);
  auto edited = articleLines("edited", 5);
  edited.push_back("the editor was here");
  // The editor records its arguments and replaces the file (its last one).
  writeScript(site, "bin/edit.sh",
              "for f; do last=\"$f\"; done\n"
              "echo \"$@\" > \"" +
                  site.path("edit.args") +
                  "\"\n"
                  "printf '" +
                  joinLines(edited, "\\n") + "' > \"$last\"\n");
  const std::string article = site.path(GroupDir + "/1");
  auto reader = startReading(site, false, {"-e", site.path("bin/edit.sh"), "-o", "-x_-y"});
  Program& p = *reader;
  ASSERT_TRUE(pageShows(p, lines, 0, 22));
  send(p, "e");
  ASSERT_TRUE(pageShows(p, edited, 0, 5));
  EXPECT_EQ(site.read("edit.args"), "-x -y " + article + "\n");
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
}

TEST(Pager, EditorThatCannotStartIsReported) {
  Site site = siteWithJoin();
  auto lines = articleLines("to be edited", 7);
  writeArticle(site, 1, lines);
  auto reader = startReading(site, false, {"-e", "c:\\no\\such\\editor"});
  Program& p = *reader;
  ASSERT_TRUE(pageShows(p, lines, 0, 6));
  ASSERT_TRUE(sendAndWaitFor(p, "e", "edit failed - error number 2 - press any key "));
  ASSERT_TRUE(sendAndWaitFor(p, "!", lines[6] + "\r\n"));
  ASSERT_TRUE(pageShows(p, lines, 0, 6));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
}

TEST(Pager, HelpPageInBothProfiles) {
  const std::vector<std::pair<int, std::string>> rows = {
      {1, "vantrel v0.9 - newsreader-under-development"},
      {2, "vantrel - for help, ask the sysop of Scratch Test Site"},
      {3, ""},
      {4, "space,d,CR - forward 1 page, 1/2 page, 1 line"},
      {5, "u - back 1 page"},
      {6, "^ - top line"},
      {7, "n,p - next, previous article"},
      {8, "r - reply to author (in mail)"},
      {9, "f - followup (in netnews) (not yet)"},
      {10, "k - kill by subject or author (will not display again)"},
      {11, "e - edit article on disk"},
      {12, "w - write article to a file"},
      {13, "/ - search for text further on in the article"},
      {14, "L - show an article by its Message-ID"},
      {15, ""},
      {19, ""},
      {20, "? - help"},
      {21, ""},
      {22, "press any key to return"},
  };
  for (bool door : {true, false}) {
    Site site = siteWithJoin();
    auto lines = articleLines("help me", 30);
    writeArticle(site, 1, lines);
    auto reader = startReading(site, door);
    Program& p = *reader;
    int page = door ? 22 : 23;
    ASSERT_TRUE(pageShows(p, lines, 0, page - 1));
    send(p, " ?");
    ASSERT_TRUE(waitForScreen(p, "press any key to return")) << door;
    for (const auto& [row, text] : rows)
      EXPECT_EQ(screenRow(p, row), text) << door << " row " << row;
    // Any key returns to the article's first page.
    send(p, "x");
    ASSERT_TRUE(pageShows(p, lines, 0, page - 1)) << door;
    send(p, "n");
    EXPECT_EQ(waitExit(p), 0);
  }
}

TEST(Pager, FollowUpShowsTheTopAgain) {
  Site site = siteWithJoin();
  auto lines = articleLines("follow me", 40);
  writeArticle(site, 1, lines);
  auto reader = startReading(site, true);
  Program& p = *reader;
  ASSERT_TRUE(pageShows(p, lines, 0, 21));
  send(p, " ");
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, lines, 17, 39); })) << screenText(p);
  send(p, "f");
  ASSERT_TRUE(pageShows(p, lines, 0, 21));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
}

TEST(Pager, ArticleEmptiedOrRemovedWhileReadingEndsIt) {
  Site site = siteWithJoin();
  auto first = articleLines("first topic", 40, "Mon, 5 Jun 1995 12:00:00 GMT");
  auto second = articleLines("second topic", 6, "Tue, 6 Jun 1995 12:00:00 GMT");
  auto third = articleLines("third topic", 6, "Wed, 7 Jun 1995 12:00:00 GMT");
  writeArticle(site, 1, first);
  writeArticle(site, 2, second);
  writeArticle(site, 3, third);
  auto reader = startReading(site, true);
  Program& p = *reader;
  ASSERT_TRUE(pageShows(p, first, 0, 21));
  // The article shown is removed: going back finds nothing and ends it. The
  // next one is emptied meanwhile: it shows nothing and waits for no key.
  site.remove(GroupDir + "/1");
  site.write(GroupDir + "/2", "");
  send(p, "u");
  ASSERT_TRUE(pageShows(p, third, 0, 5));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(site.joinText(), Group + " 3\r\n");
}

TEST(Pager, BackFromNearTheTopCountsFromTheFirstLine) {
  // u with fewer than 11 lines shown goes back to the first line, and the
  // count of lines starts there again: when the article has grown on disk
  // meanwhile, the reading goes on from the top and a later u goes back from
  // the line the reader is at (page ending at 30 after a space, as from a
  // first page).
  Site site = siteWithJoin();
  writeArticle(site, 1, articleLines("growing one", 6));
  auto reader = startReading(site, true);
  Program& p = *reader;
  ASSERT_TRUE(pageShows(p, articleLines("growing one", 6), 0, 5));
  auto grown = articleLines("growing one", 60);
  writeArticle(site, 1, grown);
  send(p, "u");
  ASSERT_TRUE(pageShows(p, grown, 0, 21));
  send(p, " ");
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, grown, 19, 41); })) << screenText(p);
  send(p, "u");
  ASSERT_TRUE(pageShows(p, grown, 9, 30));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
}

TEST(Pager, SpecialKeyActsOnceAtTheEndOfAnArticle) {
  // A special key arrives as two bytes; at the end of one article it leaves
  // that article only, and the next one still waits for its key.
  Site site = siteWithJoin();
  auto first = articleLines("first topic", 6, "Mon, 5 Jun 1995 12:00:00 GMT");
  auto second = articleLines("second topic", 6, "Tue, 6 Jun 1995 12:00:00 GMT");
  writeArticle(site, 1, first);
  writeArticle(site, 2, second);
  for (bool door : {true, false}) {
    site.setJoin({Group + " 0"});
    auto reader = startReading(site, door);
    Program& p = *reader;
    ASSERT_TRUE(pageShows(p, first, 0, 5)) << door;
    send(p, "\x1b[6~");  // PgDn
    ASSERT_TRUE(pageShows(p, second, 0, 5)) << door;
    send(p, "?");
    ASSERT_TRUE(waitForScreen(p, "press any key to return")) << door << screenText(p);
    // An arrow key answers the help page as one press: the article is shown
    // again and waits, instead of being left by the arrow's second byte
    // (the last article: leaving it would end the program). The help page
    // asked for next comes only once the arrow is done, and only while the
    // article is still shown.
    send(p, "\x1b[B");
    ASSERT_TRUE(pageShows(p, second, 0, 5)) << door << screenText(p);
    send(p, "?");
    ASSERT_TRUE(waitForScreen(p, "press any key to return")) << door << screenText(p);
    send(p, "!n");
    EXPECT_EQ(waitExit(p), 0) << door;
  }
}
