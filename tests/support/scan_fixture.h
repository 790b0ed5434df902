// What the group scan tests share: a scratch group directory entered as the
// current group, articles written into it, the scan run with keys waiting,
// and the checks of the table's rows and of the progress output.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scan/article_header.h"
#include "scan/article_table.h"
#include "scan/group_scan.h"
#include "state/join_file.h"
#include "state/kill_file.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"

namespace scan_fixture {

namespace fs = std::filesystem;

/// Words of the progress output, sorted (the directory's order is its own).
inline std::vector<std::string> sortedWords(const std::string& output) {
  std::istringstream in(output);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  std::sort(words.begin(), words.end());
  return words;
}

/// Names of a directory in the order the directory gives them.
inline std::vector<std::string> listingOrder(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  return names;
}

inline int32_t numberOf(const std::string& name) { return static_cast<int32_t>(std::stol(name)); }

/// The row whose file name is name, or 0.
inline int rowOf(const std::string& name) {
  for (int r = 1; r <= articleTable.count; ++r)
    if (articleFileName(r).view() == name) return r;
  return 0;
}

/// What the table should hold for one article file.
struct Row {
  std::string name;
  std::string subject;
  int16_t depth;
  std::string author;
  int16_t sizeKb;
  std::string dateKey;
};

/// Checks the table's row for the file against the values expected.
inline void expectRow(const Row& row) {
  const int r = rowOf(row.name);
  ASSERT_NE(r, 0) << row.name;
  EXPECT_EQ(articleTable.subject[r].view(), row.subject) << row.name;
  EXPECT_EQ(articleTable.threadDepth[r], row.depth) << row.name;
  EXPECT_EQ(articleAuthor(r).view(), row.author) << row.name;
  EXPECT_EQ(articleTable.sizeKb[r], row.sizeKb) << row.name;
  EXPECT_EQ(articleDateKey(r).view(), row.dateKey) << row.name;
}

/// The article and kill blocks taken, the join state empty and group a.b
/// entered in a scratch directory; articles written there and scanned.
class GroupScanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(takeArticleBlocks());
    takeKillBlocks();
    killState.subjectKillCount = 0;
    killState.fromKillCount = 0;
    joinState.joinedGroupCount = 0;
    enterGroup("a.b", 0);
  }
  void TearDown() override {
    killState.subjectKillCount = 0;
    killState.fromKillCount = 0;
    joinState.joinedGroupCount = 0;
    clearHeaderCache();
  }

  /// Makes group the current one with its own directory, as the set-up does.
  void enterGroup(const std::string& group, int32_t lastReadNumber) {
    articleTable.group = group;
    articleTable.groupDir = root + "/" + group;
    articleTable.groupDirSuffix = "\\";
    fs::create_directories(articleTable.groupDir);
    joinState.lastRead = lastReadNumber;
    resetArticleTable(articleTable.group, articleTable.groupDir);
    clearHeaderCache();
  }

  void join(const std::vector<std::string>& groups) {
    joinState.joinedGroupCount = 0;
    for (const std::string& g : groups)
      joinState.joinedGroups[++joinState.joinedGroupCount].assign(g);
  }

  /// An article of the current group: headers (LF line ends), a blank line
  /// and a body padded so that the file has size bytes when size is given.
  void article(const std::string& name, const std::string& headers, std::size_t size = 0) {
    std::string bytes = headers + "\n" + "body\n";
    if (bytes.size() < size) bytes.append(size - bytes.size(), 'x');
    std::ofstream(articleTable.groupDir + "/" + name, std::ios::binary) << bytes;
  }

  /// Runs scanGroup with standard input holding keys (and never ending) and
  /// standard output captured; returns what the scan wrote.
  std::string runScan(const std::string& keys = "") {
    return test_support::captureOutput([this] { lastScan = scanGroup(); }, keys);
  }

  test_support::ScratchDir scratch{"scan"};
  ScanResult lastScan = ScanResult::Kept;  ///< what the last runScan returned
  const std::string root = scratch.root;
};

}  // namespace scan_fixture
