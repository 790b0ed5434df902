// The article table's row numbers, row exchange and the rows a scan appends.
#include "scan/article_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RowValues {
  std::string subject, fileName, author, dateKey;
  int16_t depth, sizeKb;
};

void fillRow(int row, const RowValues& v) {
  articleTable.subject[row].assign(v.subject);
  articleFileName(row).assign(v.fileName);
  articleAuthor(row).assign(v.author);
  articleDateKey(row).assign(v.dateKey);
  articleTable.threadDepth[row] = v.depth;
  articleTable.sizeKb[row] = v.sizeKb;
}

void expectRow(int row, const RowValues& v) {
  EXPECT_EQ(articleTable.subject[row].view(), v.subject);
  EXPECT_EQ(articleFileName(row).view(), v.fileName);
  EXPECT_EQ(articleAuthor(row).view(), v.author);
  EXPECT_EQ(articleDateKey(row).view(), v.dateKey);
  EXPECT_EQ(articleTable.threadDepth[row], v.depth);
  EXPECT_EQ(articleTable.sizeKb[row], v.sizeKb);
}

}  // namespace

TEST(ArticleTable, ArticleNumberReadsTheFileName) {
  ASSERT_TRUE(takeArticleBlocks());
  struct Case {
    const char* name;
    int32_t number;
  } cases[] = {
      {"123", 123},      {"  42", 42}, {"text", 0},
      {"12a", 0},        {"", 0},      {"180000", 180000},  // spools run past 16 bits
      {"4294967296", 0},                                    // beyond 32 bits is not a number
  };
  for (const Case& c : cases) {
    articleFileName(1).assign(c.name);
    EXPECT_EQ(articleNumber(1), c.number) << c.name;
  }
}

TEST(ArticleTable, SwapMovesEveryColumnButSelected) {
  ASSERT_TRUE(takeArticleBlocks());
  // Texts of full capacity, so a temporary of a smaller capacity would show.
  RowValues first{
      std::string(70, 'a'), std::string(14, '1'), std::string(20, 'x'), "19930401", 2, 7};
  RowValues last{"short", "9", "Ann", "99991231", 0, 1};
  fillRow(1, first);
  fillRow(MaxArticles, last);
  articleTable.selected[1] = true;
  articleTable.selected[MaxArticles] = false;

  // The two rows exchanged as the thread order moves a cycle of two.
  ArticleRow aside;
  takeArticle(1, aside);
  moveArticle(1, MaxArticles);
  putArticle(MaxArticles, aside);

  expectRow(1, last);
  expectRow(MaxArticles, first);
  EXPECT_TRUE(articleTable.selected[1]);
  EXPECT_FALSE(articleTable.selected[MaxArticles]);
}

TEST(ArticleTable, RowsMovedRoundACycleKeepTheirShownTexts) {
  // Rows 1 -> 2 -> 3 -> 1 as the thread order moves them: one set aside,
  // the others moved onto it. Shown texts long enough to live on the heap
  // and short ones travel with their rows; selections stay.
  ASSERT_TRUE(takeArticleBlocks());
  const RowValues rows[] = {{"one", "1", "Ann", "19930401", 0, 1},
                            {std::string(70, 'b'), "22", "Bob", "19930402", 1, 2},
                            {"three", "333", std::string(20, 'c'), "19930403", 2, 3}};
  const std::string shown[] = {"short", std::string(40, 's'), ""};
  for (int r = 1; r <= 3; ++r) {
    fillRow(r, rows[r - 1]);
    articleTable.subjectShown[r] = shown[r - 1];
    articleTable.authorShown[r] = shown[3 - r] + "!";
    articleTable.messageId[r] = "<" + shown[r - 1] + "@" + std::to_string(r) + ">";
    articleTable.selected[r] = r == 2;
  }
  ArticleRow aside;
  takeArticle(1, aside);
  moveArticle(1, 3);
  moveArticle(3, 2);
  putArticle(2, aside);
  const int from[] = {0, 3, 1, 2};  // row r now holds what row from[r] held
  for (int r = 1; r <= 3; ++r) {
    expectRow(r, rows[from[r] - 1]);
    EXPECT_EQ(articleTable.subjectShown[r], shown[from[r] - 1]) << r;
    EXPECT_EQ(articleTable.authorShown[r], shown[3 - from[r]] + "!") << r;
    EXPECT_EQ(articleTable.messageId[r],
              "<" + shown[from[r] - 1] + "@" + std::to_string(from[r]) + ">")
        << r;
    EXPECT_EQ(articleTable.selected[r], r == 2) << r;
  }
}

TEST(ArticleTable, ColumnsKeepTheirCapacities) {
  ASSERT_TRUE(takeArticleBlocks());
  std::string longText(100, 'z');
  fillRow(2, {longText, longText, longText, longText, 0, 0});
  EXPECT_EQ(articleTable.subject[2].length, 70);
  EXPECT_EQ(articleFileName(2).length, 14);
  EXPECT_EQ(articleAuthor(2).length, 20);
  EXPECT_EQ(articleDateKey(2).length, 8);
}

TEST(ArticleTable, ResetEmptiesTheGroupsRows) {
  articleTable.count = 5;
  articleTable.highestRead = 70000;
  resetArticleTable(articleTable.group, articleTable.groupDir);
  EXPECT_EQ(articleTable.count, 0);
  EXPECT_EQ(articleTable.highestRead, 0);
}

TEST(ArticleTable, AppendedRowsFollowTheCountAndRaiseHighestCollected) {
  ASSERT_TRUE(takeArticleBlocks());
  resetArticleTable("a.b", "c:\\news\\a\\b");
  articleTable.highestCollected = 900;  // left from the group before
  startCollecting();
  EXPECT_EQ(articleTable.highestCollected, 0);
  // Numbers out of order: highestCollected is the largest, not the last.
  const struct {
    RowValues values;
    int32_t number;
    int32_t highest;
  } appends[] = {{{"one", "12", "Ann", "19930401", 0, 1}, 12, 12},
                 {{"two", "180000", "Bob", "19930402", 1, 2}, 180000, 180000},
                 {{"three", "40", "Cy", "19930403", 2, 3}, 40, 180000}};
  int row = 0;
  for (const auto& a : appends) {
    ArticleRow added;
    added.subject.assign(a.values.subject);
    added.fileName.assign(a.values.fileName);
    added.author.assign(a.values.author);
    added.dateKey.assign(a.values.dateKey);
    added.threadDepth = a.values.depth;
    added.sizeKb = a.values.sizeKb;
    added.subjectShown = std::string(40, 's') + a.values.subject;
    added.authorShown = a.values.author + "!";
    added.messageId = "<" + a.values.fileName + "@x>";
    appendArticleRow(added, a.number);
    ++row;
    ASSERT_EQ(articleTable.count, row);
    expectRow(row, a.values);
    EXPECT_EQ(articleTable.subjectShown[row], std::string(40, 's') + a.values.subject);
    EXPECT_EQ(articleTable.authorShown[row], a.values.author + "!");
    EXPECT_EQ(articleTable.messageId[row], "<" + a.values.fileName + "@x>");
    EXPECT_EQ(articleTable.highestCollected, a.highest) << a.number;
  }
  resetArticleTable("a.b", "c:\\news\\a\\b");
}
