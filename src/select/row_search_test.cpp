// Which row the selection screen's search finds: after the page shown, by
// subject or author, ASCII case aside, round past the last row; and the
// page that shows it.
#include "select/row_search.h"

#include <gtest/gtest.h>

#include "scan/article_table.h"
#include "support/selection_fixture.h"

namespace {

TEST(RowSearch, NextRowHoldingGoesOnPastTheLastRow) {
  // Subjects "s1".."s9" with "Orbit" in rows 2 and 7; row 5's author is "Henry".
  selection_fixture::fillTable(
      9, [](int i) { return (i == 2 || i == 7 ? "Re: Orbit " : "s") + std::to_string(i); });
  articleTable.authorShown[5] = "Henry Spencer";
  articleTable.subjectShown[9] = "J\xe4ger ORBIT";
  struct Case {
    std::string text;
    int after;
    int row;
  };
  const Case cases[] = {
      {"orbit", 0, 2},    {"orbit", 2, 7},    {"orbit", 7, 9},   {"ORBIT", 9, 2},
      {"henry", 0, 5},    {"HENRY", 5, 5},    {"spencer", 6, 5},  // round to itself
      {"author1", 0, 1},  {"s3", 3, 3},       {"s3", 4, 3},      {"nowhere", 4, 0},
      {"j\xe4ger", 0, 9}, {"J\xc4GER", 0, 0},  // an 8-bit letter is not folded
      {"s12", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nextRowHolding(c.text, c.after), c.row) << c.text << " after " << c.after;
  articleTable.count = 0;
  EXPECT_EQ(nextRowHolding("s1", 0), 0);
}

TEST(RowSearch, PageTopOfARow) {
  const int size = selection_fixture::PageSize;
  for (int page = 0; page < 4; ++page)
    for (int line = 1; line <= size; ++line)
      EXPECT_EQ(pageTopOf(page * size + line), page * size + 1);
}

}  // namespace
