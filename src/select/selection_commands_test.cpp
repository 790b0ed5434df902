#include "select/selection_commands.h"

#include <gtest/gtest.h>

#include "config/forum_set.h"
#include "config/site_config.h"
#include "scan/article_table.h"
#include "support/scratch_dir.h"
#include "support/selection_fixture.h"

using selection_fixture::fillTable;
using selection_fixture::PageSize;
using selection_fixture::PromptRow;
using selection_fixture::render;
using selection_fixture::Screen;
using test_support::runInChild;
using test_support::ScratchDir;
using test_support::withKeys;

namespace {

// What the screen left for the group loop.
struct Outcome {
  std::string selected;  // the selected rows, "1 5 20 "
  bool jump = false;
  std::string target;
  int32_t highestRead = 0;
  std::string output;
  int exitCode = -1;
};

std::string selectedRows() {
  std::string rows;
  for (int i = 1; i <= articleTable.count; ++i)
    if (articleTable.selected[i]) rows += std::to_string(i) + " ";
  return rows;
}

// Runs the selection screen in a child on the keys. The article files live
// nowhere unless setUp makes them, so Z passes over them.
Outcome runScreen(const ScratchDir& scratch, const std::function<void()>& setUp,
                  std::string_view keys, const std::string& group = "comp.misc") {
  test_support::ChildRun run = runInChild(
      [&] {
        articleTable.group = group;
        siteConfig.joinPath = scratch.path("join");
        articleTable.groupDir = scratch.root;
        articleTable.groupDirSuffix = "\\";
        setUp();
        articleTable.highestCollected = 777;
        articleTable.highestRead = 0;
        GroupJump jump = runSelectionScreen();
        // "unchanged": no jump was asked for, so no target was named.
        return selectedRows() + "|" + (jump.jump ? "1" : "0") + "|" +
               (jump.jump ? jump.target : std::string("unchanged")) + "|" +
               std::to_string(articleTable.highestRead);
      },
      withKeys(keys));
  Outcome outcome;
  outcome.output = run.output;
  outcome.exitCode = run.exitCode;
  std::size_t a = run.result.find('|');
  std::size_t b = run.result.find('|', a + 1);
  std::size_t c = run.result.find('|', b + 1);
  if (c == std::string::npos) return outcome;
  outcome.selected = run.result.substr(0, a);
  outcome.jump = run.result.substr(a + 1, b - a - 1) == "1";
  outcome.target = run.result.substr(b + 1, c - b - 1);
  outcome.highestRead = std::stoi(run.result.substr(c + 1));
  return outcome;
}

// Rows 7, 8 and 9 share a subject, 10 differs, 11 repeats 7's subject.
void threadedTable(int count) {
  fillTable(count, [](int i) {
    if (i >= 7 && i <= 9) return std::string("Shared");
    if (i == 11) return std::string("Shared");
    return "subject " + std::to_string(i);
  });
}

std::string rowsOf(std::initializer_list<int> rows) {
  std::string text;
  for (int r : rows) text += std::to_string(r) + " ";
  return text;
}

}  // namespace

// Keys on one page of a 12-article group, each run ended by N (or by the
// key itself). Letters, "-" ranges, "*" runs, "@", and keys that do nothing
// but still become the key before.
TEST(SelectionCommands, KeysOnOnePage) {
  ScratchDir scratch;
  struct Case {
    std::string keys;
    std::string selected;
  } cases[] = {
      {"aN", rowsOf({1})},
      {"aaN", ""},
      {"c-fN", rowsOf({3, 4, 5, 6})},
      {"cxc-fN", rowsOf({3, 4, 5, 6})},  // c cleared, the range sets it again
      {"f-cN", rowsOf({6})},             // backwards: only the toggle
      {"c-cN", rowsOf({3})},
      {"c-zN", rowsOf({3})},  // z is past the last line
      {"c-\rN", rowsOf({3})},
      {"-N", ""},  // no letter before
      {"-fN", rowsOf({6})},
      {"g*N", rowsOf({7, 8, 9})},   // stops at 10; 11 is not reached
      {"h*N", rowsOf({8, 9})},      // never goes back
      {"gg*N", rowsOf({7, 8, 9})},  // "*" sets, never clears
      {"a*N", rowsOf({1})},
      {"*N", ""},
      {"gW*N", rowsOf({7})},  // W became the key before
      {"gA*N", rowsOf({7})},
      {std::string("g\0\xc8*N", 5), rowsOf({7})},  // a special key
      {"mN", ""},                                  // past the last letter "l"
      {"@N", rowsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
      {"b@N", rowsOf({1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
      {"@@N", ""},
      {"a ", rowsOf({1})},  // space leaves the only page
      {"a\r", rowsOf({1})},
      {"a?xbN", rowsOf({1, 2})},  // help page, then the page again
  };
  for (const Case& c : cases) {
    Outcome outcome = runScreen(
        scratch, [] { threadedTable(12); }, c.keys);
    EXPECT_EQ(outcome.exitCode, 0) << c.keys;
    EXPECT_EQ(outcome.selected, c.selected) << c.keys;
    EXPECT_FALSE(outcome.jump) << c.keys;
    EXPECT_EQ(outcome.highestRead, 0) << c.keys;
  }
}

TEST(SelectionCommands, RangePromptIsClearedAfter) {
  ScratchDir scratch;
  Outcome outcome = runScreen(
      scratch, [] { threadedTable(12); }, "c-f");
  // The prompt went to column 1 of the prompt row.
  std::string prompt = "\x1b[" + std::to_string(PromptRow) + ";1";
  std::size_t at = outcome.output.find(prompt);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(outcome.output.find("c-", at), std::string::npos);
  Screen screen = render(outcome.output);
  EXPECT_EQ(screen.rowText(PromptRow), "");
  for (int row = 5; row <= 8; ++row) EXPECT_TRUE(screen.lit(1, row)) << row;
  EXPECT_FALSE(screen.lit(1, 4));
  EXPECT_FALSE(screen.lit(1, 9));
  // Input ended while the screen waited: the hang-up exit.
  EXPECT_EQ(outcome.exitCode, 129);
}

// Paging over 45 articles: "<" from the first page wraps to the last, ">"
// from the last to the first; selections stay across pages; "*" runs on
// past the page; space on the last page ends the screen.
TEST(SelectionCommands, Pages) {
  ScratchDir scratch;
  const int lastTop = 45 - (44 % PageSize);
  const std::string lastLetterOfFirst(1, static_cast<char>('a' + PageSize - 1));
  struct Case {
    std::string keys;
    std::string selected;
  } cases[] = {
      {"<aN", rowsOf({lastTop})},
      {"<>aN", rowsOf({1})},
      {">aN", rowsOf({PageSize + 1})},
      {"a a a ", rowsOf({1, PageSize + 1, 2 * PageSize + 1})},
      {"a\r\r\r", rowsOf({1})},
      {"> <aN", rowsOf({PageSize + 1})},  // space then "<": back to page 2
      {lastLetterOfFirst + "*N", rowsOf({PageSize, PageSize + 1, PageSize + 2, PageSize + 3})},
  };
  auto table = [] {
    fillTable(45, [](int i) {
      return i >= PageSize && i <= PageSize + 3 ? std::string("Long thread")
                                                : "subject " + std::to_string(i);
    });
  };
  for (const Case& c : cases) {
    Outcome outcome = runScreen(scratch, table, c.keys);
    EXPECT_EQ(outcome.exitCode, 0) << c.keys;
    EXPECT_EQ(outcome.selected, c.selected) << c.keys;
  }
  // The run selected past the page is drawn highlighted on the next page.
  Outcome outcome = runScreen(scratch, table, lastLetterOfFirst + "* ");
  Screen screen = render(outcome.output);
  EXPECT_TRUE(screen.lit(1, 3));
  EXPECT_TRUE(screen.lit(1, 5));
  EXPECT_FALSE(screen.lit(1, 6));
}

// Leaving keys: N, X, Q, Z and the read position and jump they leave.
TEST(SelectionCommands, LeavingTheGroup) {
  ScratchDir scratch;
  struct Case {
    const char* keys;
    std::string selected;
    bool jump;
    const char* target;
    int32_t highestRead;
  } cases[] = {
      {"bN", rowsOf({2}), false, "unchanged", 0},
      {"X", "", false, "unchanged", 777},
      {"bdX", rowsOf({2, 4}), false, "unchanged", 777},
      {"bdQ", "", true, "", 0},
      // Z shows b and d (their files are gone here, so nothing is read) and
      // clears the page; d is toggled again afterwards.
      {"bdZdN", rowsOf({4}), false, "unchanged", 0},
  };
  for (const Case& c : cases) {
    Outcome outcome = runScreen(
        scratch, [] { threadedTable(12); }, c.keys);
    EXPECT_EQ(outcome.exitCode, 0) << c.keys;
    EXPECT_EQ(outcome.selected, c.selected) << c.keys;
    EXPECT_EQ(outcome.jump, c.jump) << c.keys;
    EXPECT_EQ(outcome.target, c.target) << c.keys;
    EXPECT_EQ(outcome.highestRead, c.highestRead) << c.keys;
  }
}

// G asks for a group name and jumps only to a joined one, and says "no such
// group" (held for a key) for one the site does not carry; P jumps to the
// group on the join-file line before the current group's.
TEST(SelectionCommands, GroupJumps) {
  ScratchDir scratch;
  scratch.write("join", "first.group 5\r\nsecond.group 0\r\ncomp.misc 120\r\nlast.one 3\r\n");
  struct Case {
    std::string group;
    std::string keys;
    bool jump;
    std::string target;
    std::string selected;
  } cases[] = {
      {"comp.misc", "Gfirst.group\r", true, "first.group", ""},
      {"comp.misc", "aGnot.joined\r N", false, "unchanged", rowsOf({1})},
      {"comp.misc", "G\rN", false, "unchanged", ""},
      {"comp.misc", "P", true, "second.group", ""},
      {"second.group", "P", true, "first.group", ""},
      {"first.group", "PaN", false, "unchanged", rowsOf({1})},
      {"not.there", "PN", false, "unchanged", ""},
  };
  for (const Case& c : cases) {
    Outcome outcome = runScreen(
        scratch, [] { threadedTable(12); }, c.keys, c.group);
    EXPECT_EQ(outcome.exitCode, 0) << c.keys;
    EXPECT_EQ(outcome.jump, c.jump) << c.group << " " << c.keys;
    EXPECT_EQ(outcome.target, c.target) << c.group << " " << c.keys;
    EXPECT_EQ(outcome.selected, c.selected) << c.group << " " << c.keys;
  }
  Outcome failed = runScreen(
      scratch, [] { threadedTable(12); }, "Gnot.joined\r");
  EXPECT_NE(failed.output.find("New Group: "), std::string::npos);
  EXPECT_EQ(render(failed.output).rowText(PromptRow).rfind("no such group", 0), 0u)
      << render(failed.output).rowText(PromptRow);
  Outcome dismissed = runScreen(
      scratch, [] { threadedTable(12); }, "Gnot.joined\r N");
  EXPECT_EQ(render(dismissed.output).rowText(PromptRow), "");
}

// A line with no group name before the current one gives an empty target,
// and the empty name is then joined too.
TEST(SelectionCommands, JoinLineWithoutGroupName) {
  ScratchDir scratch;
  scratch.write("join", "first.group 5\r\n\r\ncomp.misc 120\r\n");
  Outcome previous = runScreen(
      scratch, [] { threadedTable(3); }, "P");
  EXPECT_TRUE(previous.jump);
  EXPECT_EQ(previous.target, "");
  Outcome named = runScreen(
      scratch, [] { threadedTable(3); }, "G\r");
  EXPECT_TRUE(named.jump);
  EXPECT_EQ(named.target, "");
}

TEST(SelectionCommands, HelpPage) {
  ScratchDir scratch;
  test_support::ChildRun run = runInChild(
      [] {
        articleTable.group = "comp.misc";
        threadedTable(3);
        SelectionState state;
        showSelectionHelp(state);
        return std::string();
      },
      {});  // no key: the program ends there, showing the help page
  Screen screen = render(run.output);
  EXPECT_EQ(run.exitCode, 129);
  EXPECT_EQ(screen.rowText(1), "vantrel v0.9 - newsreader-under-development");
  EXPECT_FALSE(screen.rowText(2).empty());
  EXPECT_EQ(screen.rowText(5), "c-f - highlight c through and including f");
  EXPECT_EQ(screen.rowText(16), "Z   - browse articles on this page (not marked as read)");
  EXPECT_EQ(screen.rowText(10), "J   - join or leave groups");
  EXPECT_EQ(screen.rowText(12), "/   - search subjects and authors from the next page on");
  EXPECT_EQ(screen.rowText(13), "L   - show an article by its Message-ID");
  EXPECT_EQ(screen.rowText(22), "press any key to return");
  // F's row 18 is empty where callers cannot post.
  for (int row : {3, 18}) EXPECT_EQ(screen.rowText(row), "") << row;
}

// The reading loop with the real pager: each short article waits for one
// key at its end ("n" next, "p" previous). Files that are gone are passed
// over and not counted as read.
TEST(SelectionCommands, ReadingLoop) {
  ScratchDir scratch;
  for (int i : {2, 5, 7})
    scratch.write(std::to_string(100 + i), "Body of " + std::to_string(i) + "\n");
  struct Case {
    std::string keys;
    std::string shown;  // the articles in the order they were shown
    int32_t highestRead;
  } cases[] = {
      {"nnn", "2 5 7 ", 107},
      {"npnnn", "2 5 2 5 7 ", 107},
      {"pnnn", "2 2 5 7 ", 107},     // nothing before the first: shown again
      {"nnpnn", "2 5 7 5 7 ", 107},  // back from 7 passes over the gone 6
  };
  for (const Case& c : cases) {
    test_support::ChildRun run = runInChild(
        [&] {
          articleTable.group = "comp.misc";
          articleTable.groupDir = scratch.root;
          articleTable.groupDirSuffix = "\\";
          fillTable(8, [](int i) { return "subject " + std::to_string(i); });
          for (int i = 1; i <= 8; ++i) articleFileName(i).assign(std::to_string(100 + i));
          for (int i : {2, 5, 6, 7}) articleTable.selected[i] = true;  // 106 is gone
          articleTable.highestRead = 0;
          readSelectedArticles(1, 8, true);
          return std::to_string(articleTable.highestRead);
        },
        withKeys(c.keys));
    EXPECT_EQ(run.exitCode, 0) << c.keys;
    std::string shown;
    for (std::size_t at = run.output.find("Body of "); at != std::string::npos;
         at = run.output.find("Body of ", at + 1))
      shown += run.output.substr(at + 8, 1) + " ";
    EXPECT_EQ(shown, c.shown) << c.keys;
    EXPECT_EQ(run.result, std::to_string(c.highestRead)) << c.keys;
  }
}

TEST(SelectionCommands, ReadingWithoutMarking) {
  ScratchDir scratch;
  scratch.write("104", "Body of 4\n");
  test_support::ChildRun run = runInChild(
      [&] {
        articleTable.groupDir = scratch.root;
        articleTable.groupDirSuffix = "\\";
        fillTable(8, [](int i) { return "subject " + std::to_string(i); });
        for (int i = 1; i <= 8; ++i) articleFileName(i).assign(std::to_string(100 + i));
        for (int i : {1, 4, 8}) articleTable.selected[i] = true;
        articleTable.highestRead = 3;
        readSelectedArticles(2, 6, false);
        return std::to_string(articleTable.highestRead) + " " + selectedRows();
      },
      withKeys("n"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.result, "3 1 4 8 ");  // reading keeps the selection
  EXPECT_NE(run.output.find("Body of 4"), std::string::npos);
}
