// Thread order of the article table, checked on worked examples and against a
// plain re-statement of the same exchange-sort procedure (quadratic, on the
// texts) on random tables and on the rows the scan takes from real groups.
#include "scan/article_order.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "scan/article_header.h"
#include "scan/article_table.h"
#include "scan/group_scan.h"
#include "state/kill_file.h"
#include "support/child_run.h"
#include "support/test_inputs.h"

namespace {

struct Row {
  std::string subject;
  int16_t depth;
  std::string dateKey;
};

/// Fills rows 1..n; each row's file name is its starting row number.
void loadRows(const std::vector<Row>& rows) {
  ASSERT_TRUE(takeArticleBlocks());
  articleTable.count = static_cast<int16_t>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int r = static_cast<int>(i) + 1;
    articleTable.subject[r].assign(rows[i].subject);
    articleTable.threadDepth[r] = rows[i].depth;
    articleDateKey(r).assign(rows[i].dateKey);
    articleFileName(r).assign(std::to_string(r));
    articleAuthor(r).assign("author " + std::to_string(r));
    articleTable.sizeKb[r] = static_cast<int16_t>(100 + r);
  }
}

/// The starting row numbers in their new order.
std::vector<int> orderedRows() {
  std::vector<int> order;
  for (int r = 1; r <= articleTable.count; ++r) order.push_back(articleNumber(r));
  return order;
}

/// The exchange sort as a procedure over a vector of row indexes (0-based).
template <typename Before>
void referenceExchangeSort(std::vector<int>& list, std::size_t s, std::size_t e, Before before) {
  for (std::size_t i = s; i + 1 <= e; ++i)
    for (std::size_t j = i + 1; j <= e; ++j)
      if (before(list[j], list[i])) std::swap(list[i], list[j]);
}

/// Thread order worked out straight from the rows: groups in the order their
/// first rows stand in the date list, each group's rows in subject-list
/// order, then exchange-sorted by depth and date.
std::vector<int> referenceOrder(const std::vector<Row>& rows) {
  std::size_t n = rows.size();
  std::vector<int> byDate, bySubject;
  for (std::size_t i = 0; i < n; ++i) {
    byDate.push_back(static_cast<int>(i));
    bySubject.push_back(static_cast<int>(i));
  }
  if (n == 0) return {};
  referenceExchangeSort(byDate, 0, n - 1, [&](int j, int i) {
    return rows[i].dateKey > rows[j].dateKey ||
           (rows[i].dateKey == rows[j].dateKey && rows[i].subject > rows[j].subject);
  });
  referenceExchangeSort(bySubject, 0, n - 1,
                        [&](int j, int i) { return rows[i].subject > rows[j].subject; });
  std::vector<int> result;
  std::set<std::string> placed;
  for (int first : byDate) {
    const std::string& subject = rows[first].subject;
    if (!placed.insert(subject).second) continue;
    std::vector<int> group;
    for (int r : bySubject)
      if (rows[r].subject == subject) group.push_back(r);
    referenceExchangeSort(group, 0, group.size() - 1, [&](int j, int i) {
      bool inOrder = rows[i].depth < rows[j].depth ||
                     (rows[i].depth == rows[j].depth && rows[i].dateKey <= rows[j].dateKey);
      return !inOrder;
    });
    for (int r : group) result.push_back(r + 1);
  }
  return result;
}

}  // namespace

TEST(ArticleOrder, WorkedExamples) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<int> order;
  } cases[] = {
      {"one row", {{"A", 3, "19950605"}}, {1}},
      {"groups by earliest date, thread starters first",
       {{"B", 1, "19950603"}, {"A", 0, "19950605"}, {"B", 0, "19950604"}, {"A", 1, "19950602"}},
       {2, 4, 3, 1}},
      {"case makes two groups",
       {{"hello", 0, "19950602"}, {"Hello", 0, "19950601"}, {"hello", 0, "19950601"}},
       {2, 3, 1}},
      {"same earliest date: smaller subject first",
       {{"b", 0, "19950601"}, {"a", 1, "19950603"}, {"a", 0, "19950601"}, {"Zebra", 0, "19950602"}},
       {3, 2, 1, 4}},
      {"undated after dated at the same depth; undated group last",
       {{"x", 0, "99991231"}, {"u", 0, "99991231"}, {"x", 0, "19930101"}, {"x", 1, "19930102"}},
       {3, 1, 4, 2}},
      {"subjects compare as unsigned bytes",
       {{"\xe9t\xe9", 0, "19950601"}, {"zoo", 0, "19950601"}},
       {2, 1}},
      {"depth before date within a group",
       {{"t", 2, "19930101"}, {"t", 1, "19930105"}, {"t", 0, "19930109"}},
       {3, 2, 1}},
      // Rows equal in depth and date stand as the exchange sort leaves them.
      {"within a group by depth, then date",
       {{"s", 0, "19930402"}, {"s", 1, "19930401"}, {"s", 0, "19930402"}, {"s", 0, "19930401"}},
       {4, 3, 1, 2}},
  };
  for (const Case& c : cases) {
    loadRows(c.rows);
    orderArticles();
    EXPECT_EQ(orderedRows(), c.order) << c.what;
  }
}

TEST(ArticleOrder, RowsTravelWholeAndSelectedStays) {
  std::vector<Row> rows = {
      {"B", 1, "19950603"}, {"A", 0, "19950605"}, {"B", 0, "19950604"}, {"A", 1, "19950602"}};
  loadRows(rows);
  bool selected[] = {false, true, false, false, true};
  for (int r = 1; r <= 4; ++r) articleTable.selected[r] = selected[r];
  orderArticles();
  ASSERT_EQ(articleTable.count, 4);
  for (int r = 1; r <= 4; ++r) {
    int from = articleNumber(r);
    const Row& row = rows[from - 1];
    EXPECT_EQ(articleTable.subject[r].view(), row.subject);
    EXPECT_EQ(articleTable.threadDepth[r], row.depth);
    EXPECT_EQ(articleDateKey(r).view(), row.dateKey);
    EXPECT_EQ(articleAuthor(r).view(), "author " + std::to_string(from));
    EXPECT_EQ(articleTable.sizeKb[r], 100 + from);
    EXPECT_EQ(articleTable.selected[r], selected[r]) << r;
  }
}

TEST(ArticleOrder, RandomTablesMatchThePlainProcedure) {
  // Few distinct values make many equal entries, whose order is the point;
  // the rounds vary how many subjects, depths and dates there are.
  std::mt19937 random(19930418);
  const char* subjects[] = {"A", "a", "Ab", "B", "", "\xe9t\xe9", "Re", "c", "Z", "zz"};
  const char* dates[] = {"19930401", "19930402", "19930402", "19921231",
                         "99991231", "19930403", "19930331"};
  std::vector<int> sizes = {2, 3, 5, 8, 13, 40, 97, MaxArticles - 1, MaxArticles};
  for (int round = 0; round < 300; ++round) {
    std::size_t n = static_cast<std::size_t>(sizes[round % sizes.size()]);
    const unsigned subjectCount = 1 + random() % 10, depthCount = 1 + random() % 5,
                   dateCount = 1 + random() % 7;
    std::vector<Row> rows;
    for (std::size_t i = 0; i < n; ++i)
      rows.push_back({subjects[random() % subjectCount],
                      static_cast<int16_t>(random() % depthCount), dates[random() % dateCount]});
    loadRows(rows);
    orderArticles();
    ASSERT_EQ(orderedRows(), referenceOrder(rows)) << "round " << round << ", " << n << " rows";
  }
}

TEST(ArticleOrder, TextsAroundEightBytesMatchThePlainProcedure) {
  // Texts are ranked by their first 8 bytes before the rest: subjects and
  // date keys that share those bytes, end inside or just after them, or
  // hold zero bytes where a shorter text has none.
  std::mt19937 random(19930419);
  const std::string subjects[] = {"Subject",       "Subject1",
                                  "Subject1 ",     "Subject1a",
                                  "Subject1b",     std::string("Subject\0", 8),
                                  "Subject1a\xff", std::string("Subject1\0", 9),
                                  "Subjecu",       "Subject1aa",
                                  "\xffSubject1",  ""};
  const std::string dates[] = {"19930401", "1993040", "199304011", std::string("1993040\0", 8),
                               "99991231", ""};
  for (int round = 0; round < 200; ++round) {
    std::size_t n = 1 + random() % MaxArticles;
    std::vector<Row> rows;
    for (std::size_t i = 0; i < n; ++i)
      rows.push_back({subjects[random() % 12], static_cast<int16_t>(random() % 3),
                      dates[random() % 6].substr(0, 8)});
    loadRows(rows);
    orderArticles();
    ASSERT_EQ(orderedRows(), referenceOrder(rows)) << "round " << round << ", " << n << " rows";
  }
}

TEST(ArticleOrder, RealGroupsMatchThePlainProcedure) {
  // Every group of the 1993 corpus, its lowest MaxArticles articles as the
  // scan takes them.
  namespace fs = std::filesystem;
  const fs::path corpus = std::string(VANTREL_SHARED_DIR) + "/usenet-1993";
  VANTREL_NEEDS_CORPUS(corpus.string());
  ASSERT_TRUE(takeArticleBlocks());
  takeKillBlocks();
  killState.subjectKillCount = 0;
  killState.fromKillCount = 0;
  int groups = 0;
  for (const auto& dir : fs::directory_iterator(corpus)) {
    if (!dir.is_directory()) continue;
    const std::string group = dir.path().filename().string();
    resetArticleTable(group, dir.path().string());
    clearHeaderCache();
    test_support::captureOutput([] { scanGroup(0, {}); });
    ASSERT_GT(articleTable.count, MaxArticles / 2) << group;
    std::vector<Row> rows;
    for (int r = 1; r <= articleTable.count; ++r)
      rows.push_back(
          {articleTable.subject[r].str(), articleTable.threadDepth[r], articleDateKey(r).str()});
    loadRows(rows);
    orderArticles();
    EXPECT_EQ(orderedRows(), referenceOrder(rows)) << group;
    ++groups;
  }
  clearHeaderCache();
  EXPECT_EQ(groups, 20);
}
