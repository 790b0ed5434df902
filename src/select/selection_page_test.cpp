#include "select/selection_page.h"

#include <gtest/gtest.h>

#include <regex>

#include "scan/article_table.h"
#include "support/selection_fixture.h"

using selection_fixture::fillTable;
using selection_fixture::PageSize;
using selection_fixture::render;
using selection_fixture::Screen;
using selection_fixture::ScreenRows;
using selection_fixture::StatusRow;
using test_support::runInChild;

namespace {

// Draws the page at top in a child and returns the rendered screen; the
// report holds bottomIndex and lastLetter.
struct Drawn {
  Screen screen{ScreenRows, 80};
  int bottom = 0;
  char lastLetter = 0;
  int cursorColumn = 0, cursorRow = 0;
};

Drawn drawPage(int top, const std::function<void()>& setUp) {
  test_support::ChildRun run = runInChild(
      [&] {
        articleTable.group = "comp.misc";
        setUp();
        SelectionState state;
        state.topIndex = static_cast<int16_t>(top);
        drawSelectionPage(state);
        return std::to_string(state.bottomIndex) + " " + state.lastLetter;
      },
      {});
  EXPECT_EQ(run.exitCode, 0);
  Drawn drawn;
  drawn.screen = render(run.output);
  drawn.cursorColumn = drawn.screen.cursorColumn();
  drawn.cursorRow = drawn.screen.cursorRow();
  std::size_t space = run.result.find(' ');
  if (space != std::string::npos && space + 1 < run.result.size()) {
    drawn.bottom = std::stoi(run.result.substr(0, space));
    drawn.lastLetter = run.result[space + 1];
  }
  return drawn;
}

// The expected text of a line of numberedSubjects: letter at column 1,
// author at 3, size right-aligned in 24 to 27, subject at 29.
std::string numberedLine(char letter, int i) {
  std::string line(28, ' ');
  line[0] = letter;
  line.replace(2, 0, "author" + std::to_string(i));
  line.resize(23, ' ');
  std::string size = std::to_string(i);
  line += std::string(4 - size.size(), ' ') + size + " subject " + std::to_string(i);
  return line;
}

void numberedSubjects(int count) {
  fillTable(count, [](int i) { return "subject " + std::to_string(i); });
}

// The status row, with the time of day left open.
void expectStatus(const Screen& screen, int percent, int more) {
  std::string expected = "\\?=help  \\d\\d:\\d\\d:\\d\\d   " + std::to_string(percent) +
                         "% through this group   " + std::to_string(more) +
                         " more on later screen\\(s\\)";
  EXPECT_TRUE(std::regex_match(screen.rowText(StatusRow), std::regex(expected)))
      << screen.rowText(StatusRow);
}

}  // namespace

TEST(SelectionPage, PagePercent) {
  struct Case {
    int16_t bottom, count, percent;
  } cases[] = {
      {5, 5, 100},     {19, 19, 100},   {20, 20, 100},   {19, 45, 42},    {20, 45, 44},
      {38, 45, 84},    {45, 45, 100},   {100, 100, 100}, {19, 105, 19},   {105, 105, 105},
      {190, 199, 100}, {199, 199, 104}, {19, 199, 10},   {600, 600, 100}, {1, 1, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pagePercent(c.bottom, c.count), c.percent) << c.bottom << "/" << c.count;
}

TEST(SelectionPage, SubjectColumn) {
  std::string sixty(60, 'x');
  struct Case {
    int depth;
    std::string text, column;
  } cases[] = {
      {0, "", "-"},
      {0, "Hello", "Hello"},
      {1, "", ">"},
      {2, "", ">>"},
      {1, "Re: Hello", ">Re: Hello"},
      {0, sixty, std::string(50, 'x')},
      {3, sixty, ">>>" + std::string(47, 'x')},
      {50, "lost", std::string(50, '>')},
      {60, "lost", std::string(50, '>')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(subjectColumn(c.depth, c.text, TermCharset::EightBit), c.column)
        << c.depth << " " << c.text;
  // Cells, not bytes; stand-ins before the cut; never half a character.
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "\xe6\x97\xa5";
  EXPECT_EQ(subjectColumn(1, wide, TermCharset::Utf8), ">" + wide.substr(0, 24 * 3));
  EXPECT_EQ(subjectColumn(0, "a\x1b[6n\x07", TermCharset::EightBit), "a?[6n?");
  EXPECT_EQ(subjectColumn(0, "J\xc3\xb6rg", TermCharset::Utf8), "J\xc3\xb6rg");
}

TEST(SelectionPage, IsPageLetter) {
  SelectionState state;
  state.lastLetter = 'e';
  struct Case {
    uint8_t key;
    bool letter;
  } cases[] = {{'a', true},  {'e', true},  {'f', false}, {'z', false}, {'A', false},
               {'`', false}, {'{', false}, {' ', false}, {0, false},   {200, false}};
  for (const Case& c : cases) EXPECT_EQ(isPageLetter(state, c.key), c.letter) << int(c.key);
  state.lastLetter = 't';
  EXPECT_TRUE(isPageLetter(state, 't'));
  EXPECT_FALSE(isPageLetter(state, 'u'));
}

// Columns of each field, repeated subjects as markers only, the status row
// and where the cursor rests.
TEST(SelectionPage, DrawsHeaderLinesAndStatus) {
  Drawn drawn = drawPage(1, [] {
    fillTable(5, [](int i) { return i <= 3 ? std::string("Widgets") : std::string(); });
    articleTable.authorShown[1] = "abcdefghijklmnopqrstuvwxyz";  // cut to 20 cells
    articleTable.sizeKb[1] = 12345;
    articleTable.threadDepth[2] = 1;
    articleTable.threadDepth[3] = 2;
    articleTable.threadDepth[5] = 1;
  });
  const Screen& s = drawn.screen;
  EXPECT_EQ(s.rowText(1), "comp.misc Articles: 5");
  EXPECT_EQ(s.rowText(2), "");
  // A size of five digits takes column 28 too.
  EXPECT_EQ(s.rowText(3), "a abcdefghijklmnopqrst 12345Widgets");
  EXPECT_EQ(s.rowText(4), "b author2                 2 >");
  EXPECT_EQ(s.rowText(5), "c author3                 3 >>");
  EXPECT_EQ(s.rowText(6), "d author4                 4 -");
  EXPECT_EQ(s.rowText(7), "e author5                 5 >");
  EXPECT_EQ(s.rowText(8), "");
  EXPECT_EQ(s.cellChar(27, 4), '2');  // size right-aligned in columns 24 to 27
  EXPECT_EQ(s.cellChar(29, 4), '>');
  expectStatus(s, 100, 0);
  EXPECT_EQ(drawn.bottom, 5);
  EXPECT_EQ(drawn.lastLetter, 'e');
  EXPECT_EQ(drawn.cursorColumn, 1);
  EXPECT_EQ(drawn.cursorRow, ScreenRows);
  for (int c = 1; c <= 80; ++c) EXPECT_FALSE(s.lit(c, 3)) << c;
}

TEST(SelectionPage, PagesOfALargeGroup) {
  // 45 articles: pages of PageSize lines; the last one is short.
  int lastTop = 45 - (44 % PageSize);
  int lastLines = 45 - lastTop + 1;
  Drawn first = drawPage(1, [] { numberedSubjects(45); });
  EXPECT_EQ(first.bottom, PageSize);
  EXPECT_EQ(first.lastLetter, 'a' + PageSize - 1);
  EXPECT_EQ(first.screen.rowText(3), numberedLine('a', 1));
  EXPECT_EQ(first.screen.rowText(PageSize + 2), numberedLine('a' + PageSize - 1, PageSize));
  EXPECT_EQ(first.screen.rowText(PageSize + 3), "");
  expectStatus(first.screen, PageSize == 19 ? 42 : 44, 45 - PageSize);

  Drawn last = drawPage(lastTop, [] { numberedSubjects(45); });
  EXPECT_EQ(lastTop, PageSize == 19 ? 39 : 41);
  EXPECT_EQ(last.bottom, 45);
  EXPECT_EQ(last.lastLetter, 'a' + lastLines - 1);
  EXPECT_EQ(last.screen.rowText(3), numberedLine('a', lastTop));
  EXPECT_EQ(last.screen.rowText(2 + lastLines), numberedLine('a' + lastLines - 1, 45));
  EXPECT_EQ(last.screen.rowText(3 + lastLines), "");
  expectStatus(last.screen, 100, 0);
}

TEST(SelectionPage, StatusOfGroupsAbove100) {
  Drawn end105 = drawPage(105 - (104 % PageSize), [] { numberedSubjects(105); });
  expectStatus(end105.screen, 105, 0);
  if (PageSize == 19) {
    // The page ending at 190 of 199 articles.
    Drawn at190 = drawPage(172, [] { numberedSubjects(199); });
    EXPECT_EQ(at190.bottom, 190);
    expectStatus(at190.screen, 100, 9);
  }
}

// A page starts a fresh comparison: a thread continued from the page before
// shows its subject on the first line; an empty subject shows "-".
TEST(SelectionPage, FirstLineShowsItsSubject) {
  auto sameSubjects = [] {
    fillTable(PageSize + 3, [](int i) { return i == 1 ? std::string() : std::string("Same"); });
    for (int i = 3; i <= PageSize + 3; ++i) articleTable.threadDepth[i] = 1;
  };
  Drawn first = drawPage(1, sameSubjects);
  EXPECT_EQ(first.screen.rowText(3).substr(28), "-");
  EXPECT_EQ(first.screen.rowText(4).substr(28), "Same");
  EXPECT_EQ(first.screen.rowText(5).substr(28), ">");
  Drawn second = drawPage(PageSize + 1, sameSubjects);
  EXPECT_EQ(second.screen.rowText(3).substr(28), ">Same");
  EXPECT_EQ(second.screen.rowText(4).substr(28), ">");

  Drawn empty = drawPage(2, [] { fillTable(3, [](int) { return std::string(); }); });
  EXPECT_EQ(empty.screen.rowText(3).substr(28), "-");
}

// Only the written fields of a selected line are highlighted; the gaps
// between them keep the cleared screen's blank.
TEST(SelectionPage, SelectedLineIsHighlighted) {
  Drawn drawn = drawPage(1, [] {
    fillTable(3, [](int i) { return "subject " + std::to_string(i); });
    articleTable.selected[2] = true;
  });
  const Screen& s = drawn.screen;
  EXPECT_EQ(s.rowText(4), "b author2                 2 subject 2");
  EXPECT_TRUE(s.lit(1, 4));
  EXPECT_FALSE(s.lit(2, 4));
  EXPECT_TRUE(s.lit(3, 4));
  EXPECT_TRUE(s.lit(9, 4));
  EXPECT_FALSE(s.lit(10, 4));
  EXPECT_TRUE(s.lit(27, 4));
  EXPECT_FALSE(s.lit(28, 4));
  EXPECT_TRUE(s.lit(29, 4));
  EXPECT_FALSE(s.lit(1, 3));
  EXPECT_FALSE(s.lit(1, 5));
  EXPECT_FALSE(s.lit(1, StatusRow));
}
