// Groups found by walking a spool, and the highest number in a folder.
#include "scan/spool_groups.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_dir.h"

namespace {

class SpoolGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.mapDrive('n');
    for (const char* file : {"news/comp/misc/12", "news/comp/misc/7", "news/comp/misc/.overview",
                             "news/comp/os/ms-windows/misc/40",   // full-name folder
                             "news/comp/os/ms-windo/programm/3",  // 8-character folder
                             "news/alt/1",                        // a level that is a group too
                             "news/alt/test/notanumber",          // no article file
                             "news/odd.name/5", "news/with blank/6", "news/local/9", "elsewhere/1"})
      scratch.write(file, "x");
    scratch.makeDir("news/empty");
    ASSERT_EQ(::mkdir(scratch.path("news/comp/misc/20").c_str(), 0755),
              0);  // a folder, not an article
    ASSERT_EQ(::symlink(scratch.path("news").c_str(), scratch.path("news/loop").c_str()), 0);
  }
  test_support::ScratchDir scratch{"spoolgroups"};
};

TEST_F(SpoolGroupsTest, FoldersHoldingArticlesAreGroupsNamedByTheirPath) {
  EXPECT_EQ(spoolGroups("n:\\news", {}),
            (std::vector<std::string>{"alt", "comp.misc", "comp.os.ms-windo.programm",
                                      "comp.os.ms-windows.misc", "local"}));
  // A folder a /dir= line names is that line's group, not one of its own.
  EXPECT_EQ(spoolGroups("n:\\news\\", {"n:\\NEWS\\local", "n:\\elsewhere"}),
            (std::vector<std::string>{"alt", "comp.misc", "comp.os.ms-windo.programm",
                                      "comp.os.ms-windows.misc"}));
  EXPECT_TRUE(spoolGroups("n:\\missing", {}).empty());
}

TEST_F(SpoolGroupsTest, HighestArticleNumberCountsArticleFilesOnly) {
  EXPECT_EQ(highestArticleNumber("n:\\news\\comp\\misc"), 12);
  EXPECT_EQ(highestArticleNumber("n:\\news\\alt\\test"), 0);
  EXPECT_EQ(highestArticleNumber("n:\\news\\missing"), 0);
  EXPECT_TRUE(holdsArticleFile("n:\\news\\alt"));
  EXPECT_FALSE(holdsArticleFile("n:\\news\\comp"));
}

TEST_F(SpoolGroupsTest, ArticlesAboveANumberCountsArticleFilesOnly) {
  EXPECT_EQ(articlesAbove("n:\\news\\comp\\misc", 0), 2);  // not .overview, not the folder 20
  EXPECT_EQ(articlesAbove("n:\\news\\comp\\misc", 7), 1);
  EXPECT_EQ(articlesAbove("n:\\news\\comp\\misc", 12), 0);
  EXPECT_EQ(articlesAbove("n:\\news\\alt\\test", 0), 0);
  EXPECT_EQ(articlesAbove("n:\\news\\missing", 0), 0);
}

}  // namespace
