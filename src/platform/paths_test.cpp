// Host paths from DOS-form texts: drives, slashes and case-insensitive names.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <utility>

#include "support/scratch_dir.h"

namespace {

/// A scratch directory holding a small tree with case variants:
///   News/comp/Misc/1, News/comp/MISC/2 (two variants of one name), a.TXT
class PathsTest : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch{"paths"};
  const std::string root = scratch.root;
  test_support::ScopedVariable noDriveD{"VANTREL_DRIVE_D", std::nullopt};

  void SetUp() override {
    makeDir("News");
    makeDir("News/comp");
    makeDir("News/comp/Misc");
    makeDir("News/comp/MISC");
    makeFile("News/comp/Misc/1");
    makeFile("News/comp/MISC/2");
    makeFile("a.TXT");
    scratch.mapDrive('c');
  }
  void makeDir(const std::string& rel) { ASSERT_EQ(::mkdir((root + "/" + rel).c_str(), 0755), 0); }
  void makeFile(const std::string& rel) {
    const int fd = ::open((root + "/" + rel).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
};

TEST_F(PathsTest, DriveAndCaseResolution) {
  struct Case {
    const char* dos;
    std::string expected;
  } cases[] = {
      {"c:\\News\\comp\\Misc\\1", root + "/News/comp/Misc/1"},      // exact path
      {"c:\\news\\COMP\\misc\\1", root + "/News/comp/MISC/1"},      // MISC < Misc in byte order
      {"C:\\NEWS\\comp\\Misc\\1", root + "/News/comp/Misc/1"},      // exact component wins
      {"c:\\news\\comp\\misc\\new", root + "/News/comp/MISC/new"},  // created file
      {"c:\\A.txt", root + "/a.TXT"},                               // file takes existing spelling
      {"c:\\Nope\\Sub\\File", root + "/Nope/Sub/File"},             // nothing exists: as written
      {"c:\\\\news\\\\comp", root + "/News/comp"},                  // doubled separators
      {"c:\\news\\.\\comp\\..\\comp\\Misc", root + "/News/./comp/../comp/Misc"},
      {"c:/news/comp", root + "/News/comp"},  // forward slashes too
      // The folder exists as written: only the last name is looked up.
      {"c:\\News\\COMP", root + "/News/comp"},
      {"c:\\News\\comp\\Misc\\kill", root + "/News/comp/Misc/kill"},  // in no spelling
  };
  for (const Case& c : cases) EXPECT_EQ(hostPath(c.dos), c.expected) << c.dos;
}

TEST_F(PathsTest, NameExistsInAnySpellingAndForALink) {
  ASSERT_EQ(::symlink((root + "/gone").c_str(), (root + "/Dangling").c_str()), 0);
  const std::pair<const char*, bool> cases[] = {
      {"c:\\a.txt", true},                 // another spelling
      {"c:\\NEWS\\comp", true},            // a directory
      {"c:\\dangling", true},              // a link to nothing is still a name
      {"c:\\gone", false},                 // nothing there
      {"c:\\News\\comp\\Misc\\2", false},  // the exact folder wins: 2 is in MISC
  };
  for (const auto& [dos, exists] : cases) EXPECT_EQ(nameExists(dos), exists) << dos;
}

TEST_F(PathsTest, DriveVariableUnsetDropsTheDrive) {
  EXPECT_EQ(hostPath("d:\\waffle\\admin"), "/waffle/admin");
  EXPECT_EQ(hostPath("d:123"), "123");
  EXPECT_EQ(hostPath("d:"), ".");
  EXPECT_EQ(hostPath(""), "");
  ::setenv("VANTREL_DRIVE_D", "/srv/d", 1);
  EXPECT_EQ(hostPath("d:\\waffle"), "/srv/d/waffle");
  EXPECT_EQ(hostPath("D:\\waffle"), "/srv/d/waffle");
  EXPECT_EQ(hostPath("d:waffle"), "/srv/d/waffle");
  ::setenv("VANTREL_DRIVE_D", "", 1);
  EXPECT_EQ(hostPath("d:\\waffle"), "/waffle");
  ::unsetenv("VANTREL_DRIVE_D");
}

TEST_F(PathsTest, RelativePathsResolveAgainstTheWorkingDirectory) {
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(root.c_str()), 0);
  EXPECT_EQ(hostPath("news\\comp\\misc\\1"), "News/comp/MISC/1");
  EXPECT_EQ(hostPath("d:A.TXT"), "a.TXT");
  EXPECT_EQ(hostPath("..\\x"), "../x");
  ASSERT_EQ(::chdir(saved), 0);
}

TEST_F(PathsTest, DirectoryOf) {
  EXPECT_EQ(hostDirectoryOf("/a/b/c"), "/a/b");
  EXPECT_EQ(hostDirectoryOf("/c"), "/");
  EXPECT_EQ(hostDirectoryOf("c"), ".");
  EXPECT_EQ(hostDirectoryOf("a/c"), "a");
}

}  // namespace

TEST_F(PathsTest, CaseVariantsOfANameInAFolder) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(caseVariantsIn("c:\\News\\comp", "misc"), (Names{"MISC", "Misc"}));
  EXPECT_EQ(caseVariantsIn("c:\\news\\COMP", "Misc"),
            (Names{"MISC", "Misc"}));  // the folder by case
  EXPECT_EQ(caseVariantsIn("c:\\", "a.txt"), (Names{"a.TXT"}));
  EXPECT_EQ(caseVariantsIn("c:\\News", "misc"), Names{});
  EXPECT_EQ(caseVariantsIn("c:\\nowhere", "x"), Names{});
}
