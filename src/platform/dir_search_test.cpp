// Directory search: which entries a pattern lists, and what examining says.
#include "platform/dir_search.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <set>

#include "support/scratch_dir.h"

namespace {

/// A scratch directory with regular files, links, a directory, a FIFO,
/// a dot-name and names around the 12-character limit.
class DirSearchTest : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch{"dirsearch"};
  const std::string root = scratch.root;

  void SetUp() override {
    for (const char* name : {"1", "22", "Host.001", "host.ABC", "hostx.1", "abcdefgh.txt",
                             "abcdefghi.txt", ".hidden"}) {
      makeFile(name, "some text");
    }
    ASSERT_EQ(::mkdir((root + "/subdir").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/host.dir").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("22", (root + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("subdir", (root + "/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink("nothing", (root + "/dead").c_str()), 0);
    scratch.mapDrive('s');
  }
  void makeFile(const std::string& name, const std::string& text) {
    const int fd = ::open((root + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }
  std::set<std::string> listing(const std::string& pattern) {
    std::set<std::string> names;
    DirSearch search;
    DirEntry entry;
    for (bool more = findFirst(search, pattern, entry); more; more = findNext(search, entry)) {
      EXPECT_TRUE(names.insert(entry.name).second) << "listed twice: " << entry.name;
    }
    return names;
  }
};

TEST_F(DirSearchTest, PatternsListMatchingCandidates) {
  using Names = std::set<std::string>;
  // Links are candidates: only examining them tells what they point at.
  EXPECT_EQ(listing("s:\\*.*"), (Names{"1", "22", "Host.001", "host.ABC", "hostx.1", "abcdefgh.txt",
                                       "link", "dirlink", "dead"}));
  EXPECT_EQ(listing("s:\\host.*"), (Names{"Host.001", "host.ABC"}));
  EXPECT_EQ(listing("s:\\HOST.*"), (Names{"Host.001", "host.ABC"}));
  EXPECT_EQ(listing("s:\\HOST.001"), (Names{"Host.001"}));
  EXPECT_EQ(listing("s:\\nobody.*"), Names{});
  EXPECT_EQ(listing("s:\\missing\\*.*"), Names{});
  EXPECT_EQ(listing("s:\\subdir\\*.*"), Names{});
}

TEST_F(DirSearchTest, ExamineFollowsLinksAndNoticesVanishedFiles) {
  struct Case {
    const char* name;
    bool regular;
    int64_t size;
  } cases[] = {
      {"22", true, 9},    {"link", true, 9},  {"dirlink", false, 0},
      {"dead", false, 0}, {"gone", false, 0},
  };
  DirSearch search;
  DirEntry entry;
  ASSERT_TRUE(findFirst(search, "s:\\*.*", entry));
  for (const Case& c : cases) {
    DirEntry named;
    named.name = c.name;
    int64_t size = -1;
    EXPECT_EQ(examineEntry(search, named, size), c.regular) << c.name;
    if (c.regular) {
      EXPECT_EQ(size, c.size) << c.name;
    }
  }
}

TEST_F(DirSearchTest, RelativeAndRootForms) {
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(root.c_str()), 0);
  EXPECT_EQ(listing("host.*").size(), 2u);
  EXPECT_EQ(listing("d:host.*").size(), 2u);  // an unset drive is the working directory
  ASSERT_EQ(::chdir(saved), 0);
  ::setenv("VANTREL_DRIVE_S", (root + "/subdir").c_str(), 1);
  EXPECT_EQ(listing("s:\\..\\host.*").size(), 2u);
}

TEST_F(DirSearchTest, FoldersAreListedWithoutLinksOrDotNames) {
  ASSERT_EQ(::mkdir((root + "/a-folder-name-longer-than-twelve").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/.dotted").c_str(), 0755), 0);
  const std::vector<std::string> found = listFolders("s:\\");
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
            (std::set<std::string>{"subdir", "host.dir", "a-folder-name-longer-than-twelve"}));
  EXPECT_EQ(found.size(), 3u);
  EXPECT_TRUE(listFolders("s:\\missing").empty());
  EXPECT_TRUE(listFolders("s:\\22").empty());  // a file
}

}  // namespace
