// Files that must appear whole: pending files, atomic rewrites, new files
// that never overwrite, and failed writes that leave the old file whole.
#include "platform/file_publish.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "support/text_file_fixture.h"

namespace {

using namespace test_support;

class FilePublishTest : public TextFileFixture {};

TEST_F(FilePublishTest, PendingFileAppearsWholeUnderAFreeNameOrNotAtAll) {
  put("far.1", "taken\r\n");
  {
    TextWriter copy;
    openPendingFile(copy, "t:\\far.1", LineEnd::CrLf);
    writeTextLine(copy, "line");
    EXPECT_EQ(entries().size(), 2u);  // the temporary file beside it
    errno = 0;
    EXPECT_FALSE(publishPendingFile(copy, "t:\\far.1"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(publishPendingFile(copy, "t:\\far.2"));
  }
  EXPECT_EQ(get("far.1"), "taken\r\n");
  EXPECT_EQ(get("far.2"), "line\r\n");
  {
    TextWriter dropped;
    openPendingFile(dropped, "t:\\far.3", LineEnd::CrLf);
    writeTextLine(dropped, "never");
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"far.1", "far.2"}));
}

TEST_F(FilePublishTest, AtomicRewriteKeepsModeOwnerAndLink) {
  put("target", "old\r\n");
  ASSERT_EQ(::chmod(host("target").c_str(), 0640), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(host("target").c_str(), 1234, 4321), 0);
  }
  ASSERT_EQ(::symlink("target", host("kill").c_str()), 0);
  atomicRewrite("t:\\KILL", {"one", "two"}, LineEnd::CrLf);
  struct stat info;
  ASSERT_EQ(::lstat(host("kill").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(::stat(host("target").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (::geteuid() == 0) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 4321u);
  }
  EXPECT_EQ(get("target"), "one\r\ntwo\r\n");
  atomicRewrite("t:\\seqf", {"42"}, LineEnd::Lf);  // a new file
  EXPECT_EQ(get("seqf"), "42\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"target", "kill", "seqf"}));
}

TEST_F(FilePublishTest, FailedWritesLeaveTheOldFileWhole) {
  const std::string old = "comp.misc 120\r\n" + std::string(500, 'o') + "\r\n";
  put("join", old);
  const std::vector<std::string> bigger(100, std::string(50, 'n'));
  EXPECT_EQ(exitCodeOf([&] {
              limitFileSize(1000);
              atomicRewrite("t:\\join", bigger, LineEnd::CrLf);
            }),
            EFBIG);
  EXPECT_EQ(get("join"), old);
  EXPECT_EQ(exitCodeOf([&] {
              limitFileSize(1000);
              publishNewFile("t:\\job.cmd", bigger, LineEnd::Lf);
            }),
            EFBIG);
  EXPECT_EQ(exitCodeOf([&] {
              limitFileSize(1000);
              TextWriter writer;
              if (!openTextWriter(writer, "t:\\reply", LineEnd::CrLf)) ::_exit(10);
              for (const std::string& line : bigger) writeTextLine(writer, line);
              closeTextWriter(writer);
            }),
            EFBIG);
  EXPECT_EQ(exitCodeOf([] {
              ::close(2);
              atomicRewrite("t:\\missing\\join", {"x"}, LineEnd::CrLf);
            }),
            ENOENT);
  EXPECT_EQ(entries(), (std::set<std::string>{"join", "reply"}));  // no temporary file left
}

TEST_F(FilePublishTest, PublishNewFileNeverOverwrites) {
  put("S1234.XQT", "taken\n");
  EXPECT_TRUE(publishNewFile("t:\\S1235.XQT", {"U user host", "F D.x"}, LineEnd::Lf));
  EXPECT_EQ(get("S1235.XQT"), "U user host\nF D.x\n");
  errno = 0;
  EXPECT_FALSE(
      publishNewFile("t:\\s1234.xqt", {"other"}, LineEnd::Lf));  // names match without case
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(get("S1234.XQT"), "taken\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"S1234.XQT", "S1235.XQT"}));
}

TEST_F(FilePublishTest, TemporaryNamesAreOnlyTheNamesGivenToTemporariesOfAcceptedFiles) {
  const auto isJoin = [](std::string_view name) { return name == "join" || name == "0041.cmd"; };
  struct Case {
    const char* name;
    bool temporary;
  } cases[] = {
      {".join.Ab12Cd", true},
      {".0041.cmd.zzzzzz", true},
      {".join.Ab12C", false},
      {".join.Ab12Cde", false},
      {".join.Ab-2Cd", false},
      {"join.Ab12Cd", false},
      {".joinx.Ab12Cd", false},
      {".kill.Ab12Cd", false},
      {"..Ab12Cd", false},
      {".join", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isTemporaryName(c.name, isJoin), c.temporary) << c.name;
}

}  // namespace
