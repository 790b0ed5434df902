// Fresh files: a link at the name leaves its target alone, an old file's
// bytes and mode are gone, a directory is refused.
#include "platform/fresh_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "support/scratch_dir.h"

namespace {

mode_t modeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

void writeAndClose(int fd, const std::string& text) {
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

TEST(FreshFile, ALinkOrAnOldFileAtTheNameIsReplacedNotFollowed) {
  test_support::ScratchDir scratch{"fresh"};
  scratch.write("target", "precious\n");
  ASSERT_EQ(::chmod(scratch.path("target").c_str(), 0644), 0);
  struct Case {
    const char* name;
    void (*prepare)(const test_support::ScratchDir&);
  } cases[] = {
      {"link",
       [](const test_support::ScratchDir& s) {
         ASSERT_EQ(::symlink(s.path("target").c_str(), s.path("reply").c_str()), 0);
       }},
      {"dangling link",
       [](const test_support::ScratchDir& s) {
         ASSERT_EQ(::symlink(s.path("nowhere").c_str(), s.path("reply").c_str()), 0);
       }},
      {"old file",
       [](const test_support::ScratchDir& s) {
         s.write("reply", "an older and longer text\n");
         ASSERT_EQ(::chmod(s.path("reply").c_str(), 0777), 0);
       }},
      {"nothing", [](const test_support::ScratchDir&) {}},
  };
  for (const Case& c : cases) {
    ::unlink(scratch.path("reply").c_str());
    c.prepare(scratch);
    writeAndClose(createFreshFile(scratch.path("reply"), 0640), "new\n");
    EXPECT_EQ(scratch.read("reply"), "new\n") << c.name;
    EXPECT_EQ(modeOf(scratch.path("reply")), S_IFREG | 0640) << c.name;
    EXPECT_EQ(scratch.read("target"), "precious\n") << c.name;
    EXPECT_FALSE(scratch.exists("nowhere")) << c.name;
  }
}

TEST(FreshFile, ADirectoryAtTheNameIsLeftAlone) {
  test_support::ScratchDir scratch{"fresh"};
  scratch.makeDir("reply");
  scratch.write("reply/inside", "x");
  EXPECT_EQ(createFreshFile(scratch.path("reply"), 0600), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(scratch.read("reply/inside"), "x");
}

}  // namespace
