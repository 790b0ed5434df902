// Cells of terminal text: wide characters, combining marks, cuts between
// whole characters, tabs.
#include "text/cell_width.h"

#include <gtest/gtest.h>

namespace {

TEST(CellWidth, CountsCellsNotBytes) {
  EXPECT_EQ(cellsOf("abc", TermCharset::Utf8), 3);
  EXPECT_EQ(cellsOf("J\xC3\xB6rg", TermCharset::Utf8), 4);
  EXPECT_EQ(cellsOf("\xE6\x97\xA5\xE6\x9C\xAC", TermCharset::Utf8), 4);
  EXPECT_EQ(cellsOf("e\xCC\x81", TermCharset::Utf8), 1);
  EXPECT_EQ(cellsOf("\xE4\xFF", TermCharset::Utf8), 2);
  EXPECT_EQ(cellsOf("J\xC3\xB6rg", TermCharset::EightBit), 5);
}

TEST(CellWidth, CutsBetweenWholeCharacters) {
  struct Case {
    const char* text;
    int cells;
    const char* kept;
  };
  const Case cases[] = {
      {"abcdef", 3, "abc"},
      {"J\xC3\xB6rg", 2, "J\xC3\xB6"},
      {"a\xE6\x97\xA5"
       "b",
       2, "a"},
      {"a\xE6\x97\xA5"
       "b",
       3, "a\xE6\x97\xA5"},
      {"e\xCC\x81x", 1, "e\xCC\x81"},
      {"ab", 0, ""},
      {"ab", 5, "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitCells(c.text, c.cells, TermCharset::Utf8), c.kept) << c.text << " " << c.cells;
  }
  EXPECT_EQ(fitCells("J\xC3\xB6rg", 2, TermCharset::Latin1), "J\xC3");
}

TEST(CellWidth, TabsGoToTheNextMultipleOfEight) {
  EXPECT_EQ(expandTabs("a\tb", TermCharset::Utf8), "a       b");
  EXPECT_EQ(expandTabs("\t\t", TermCharset::Utf8), std::string(16, ' '));
  EXPECT_EQ(expandTabs("1234567\tx", TermCharset::Utf8), "1234567 x");
  EXPECT_EQ(expandTabs("\xE6\x97\xA5\t|", TermCharset::Utf8), "\xE6\x97\xA5      |");
  EXPECT_EQ(expandTabs("\xC3\xB6\t|", TermCharset::EightBit), "\xC3\xB6      |");
}

}  // namespace
