// Writing text files: line ends and modes, fresh files where a link stands,
// backup copies, folders.
#include "platform/text_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "support/text_file_fixture.h"

namespace {

using namespace test_support;

// The tests lay out files, modes and links under host names, write through t: paths, and then look
// at the result from outside the writer: bytes, status, errno or the exit code of a failed call.
// Where a link is set up, what it leads to is checked again afterwards, because a write that
// followed the link would show there. Tables of cases cover the backup copy and the writer beneath
// a folder, one writer or copy per row.
class TextWriterTest : public TextFileFixture {};

TEST_F(TextWriterTest, FreshWriterReplacesALinkAndTakesTheModelsMode) {
  put("join", "g 1\r\n");
  // A new file would get 0604 by default only under a umask of 062, so finding these bits on the
  // backup shows that they came from join.
  ASSERT_EQ(::chmod(host("join").c_str(), 0604), 0);
  put("elsewhere", "keep\n");
  ASSERT_EQ(::symlink(host("elsewhere").c_str(), host("join.bak").c_str()), 0);
  TextWriter backup;
  ASSERT_TRUE(openTextWriter(backup, "t:\\join.bak", LineEnd::CrLf, CreateMode::Fresh, "t:\\join"));
  writeTextLine(backup, "g 1");
  closeTextWriter(backup);
  EXPECT_EQ(get("elsewhere"), "keep\n");
  EXPECT_EQ(get("join.bak"), "g 1\r\n");
  struct stat info;
  // lstat looks at the name itself, so the regular file type checked below shows that the link is
  // gone and not merely that it leads to a file.
  ASSERT_EQ(::lstat(host("join.bak").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode, S_IFREG | 0604);
}

TEST_F(TextWriterTest, BackupCopyIsLeftAloneOnlyWhenItIsWhatAFreshOneWouldBe) {
  // Each value is the state of the backup's name before the call. Only Same meets every condition
  // for being kept; the other rows each break one of them or have no file there.
  enum class At { Same, OtherBytes, Longer, OtherMode, HardLink, SymLink, Nothing };
  const struct {
    At at;
    bool leftAlone;  ///< the file there before is there afterwards, not made again
  } cases[] = {{At::Same, true},       {At::OtherBytes, false}, {At::Longer, false},
               {At::OtherMode, false}, {At::HardLink, false},   {At::SymLink, false},
               {At::Nothing, false}};
  put("join", "g 1\n");
  ASSERT_EQ(::chmod(host("join").c_str(), 0604), 0);
  for (const auto& c : cases) {
    const std::string tag = std::to_string(static_cast<int>(c.at));
    const std::string bak = "b" + tag + ".bak", other = "other" + tag;
    // The other file has the backup's bytes and mode: only its second name
    // or the link differs from a fresh backup.
    put(other, "g 1\r\n");
    ASSERT_EQ(::chmod(host(other).c_str(), 0604), 0);
    if (c.at == At::Same || c.at == At::OtherMode) put(bak, "g 1\r\n");
    if (c.at == At::OtherBytes) put(bak, "g 0\r\n");
    if (c.at == At::Longer) put(bak, "g 1\r\nh 2\r\n");
    // A second name raises the link count to 2, which alone is reason to make the backup again
    // although bytes and mode match.
    if (c.at == At::HardLink) {
      ASSERT_EQ(::link(host(other).c_str(), host(bak).c_str()), 0);
    } else if (c.at == At::SymLink) {
      ASSERT_EQ(::symlink(host(other).c_str(), host(bak).c_str()), 0);
    } else if (scratch.exists(bak)) {
      // The mode is set outright so that the umask plays no part: 0600 differs from the model only
      // in the OtherMode row.
      ASSERT_EQ(::chmod(host(bak).c_str(), c.at == At::OtherMode ? 0600 : 0604), 0);
    }
    // An old time on what is there tells it apart from a file made new
    // (which may well get the freed inode number).
    const timespec old[2] = {{946684800, 0}, {946684800, 0}};
    // This fails when nothing is at the name, so there is false for that row. For a symbolic link
    // it sets the time of the link itself, not of its target.
    const bool there = ::utimensat(AT_FDCWD, host(bak).c_str(), old, AT_SYMLINK_NOFOLLOW) == 0;

    ASSERT_TRUE(writeBackupCopy("t:\\" + bak, "g 1\r\n", "t:\\join")) << tag;
    struct stat after;
    ASSERT_EQ(::lstat(host(bak).c_str(), &after), 0) << tag;
    EXPECT_EQ(get(bak), "g 1\r\n") << tag;
    EXPECT_EQ(after.st_mode, S_IFREG | 0604) << tag;
    EXPECT_EQ(after.st_nlink, 1u) << tag;
    // The old modification time survives only if the file was neither written nor replaced.
    EXPECT_EQ(there && after.st_mtim.tv_sec == old[1].tv_sec, c.leftAlone) << tag;
    EXPECT_EQ(get(other), "g 1\r\n") << tag;  // what a second name or link led to is untouched
  }
}

TEST_F(TextWriterTest, WritersKeepTheirLineEndsAndModes) {
  // More than the 8192 bytes at which a writer flushes, so this line goes out before the close,
  // together with the short text still waiting ahead of it.
  const std::string big(10000, 'b');
  {
    TextWriter writer;
    ASSERT_TRUE(openTextWriter(writer, "t:\\crlf", LineEnd::CrLf));
    writeText(writer, "to:");
    writeTextLine(writer, " x");
    writeTextLine(writer, big);
    writeTextLine(writer, "");
    closeTextWriter(writer, true);
  }
  EXPECT_EQ(get("crlf"), "to: x\r\n" + big + "\r\n\r\n");
  {
    TextWriter writer;
    // The line end belongs to the writer, not to the file: appending with LF alone leaves the
    // earlier CR LF lines as they are. The name also has to find crlf by its other spelling.
    ASSERT_TRUE(openTextWriter(writer, "t:\\CRLF", LineEnd::Lf, CreateMode::Append));
    writeTextLine(writer, "appended");
    closeTextWriter(writer);
  }
  EXPECT_EQ(get("crlf"), "to: x\r\n" + big + "\r\n\r\nappended\n");
  {
    TextWriter writer;
    ASSERT_TRUE(openTextWriter(writer, "t:\\crlf", LineEnd::Lf, CreateMode::Truncate));
    writeTextLine(writer, "short");
  }  // left open: the destructor still writes it out
  EXPECT_EQ(get("crlf"), "short\n");

  TextWriter writer;
  errno = 0;
  // Another spelling of an existing name must count as taken; otherwise a second file, Crlf, would
  // stand beside crlf.
  EXPECT_FALSE(openTextWriter(writer, "t:\\Crlf", LineEnd::CrLf, CreateMode::Exclusive));
  EXPECT_EQ(errno, EEXIST);
  // The failed append must not create the file, or the exclusive open after it would fail.
  EXPECT_FALSE(openTextWriter(writer, "t:\\absent", LineEnd::CrLf, CreateMode::Append));
  EXPECT_TRUE(openTextWriter(writer, "t:\\absent", LineEnd::CrLf, CreateMode::Exclusive));
  closeTextWriter(writer);
  EXPECT_EQ(get("absent"), "");
  EXPECT_EQ(entries(), (std::set<std::string>{"crlf", "absent"}));
}

TEST_F(TextWriterTest, MakeFolderTakesAnExistingFolderAndReportsAFile) {
  makeFolder("t:\\Home");
  makeFolder("t:\\HOME");  // there already, in another spelling
  EXPECT_EQ(entries(), std::set<std::string>{"Home"});
  put("plain", "x");
  // The failure is judged by the exit code, which must be the errno of mkdir: EEXIST for a file at
  // the name, ENOENT for a missing parent.
  EXPECT_EQ(exitCodeOf([] { makeFolder("t:\\plain"); }), EEXIST);
  EXPECT_EQ(exitCodeOf([] { makeFolder("t:\\missing\\home"); }), ENOENT);
}

TEST_F(TextWriterTest, WriterBeneathAFolderPassesNoLink) {
  ASSERT_EQ(::mkdir(host("home").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(host("home/Sub").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(host("away").c_str(), 0700), 0);
  put("target", "kept\n");
  // The two links test different places: this one stands where a folder is passed through, the
  // next one at the final name.
  ASSERT_EQ(::symlink(host("away").c_str(), host("home/link").c_str()), 0);
  ASSERT_EQ(::symlink(host("target").c_str(), host("home/Sub/name").c_str()), 0);
  struct Case {
    const char* path;
    CreateMode mode;
    int error;  ///< 0: opens
  } cases[] = {
      {"t:\\home\\sub\\new", CreateMode::Exclusive, 0},  // the folder found by its case
      {"t:\\home\\new", CreateMode::Append, ENOENT},
      {"t:\\home\\link\\new", CreateMode::Exclusive, ENOTDIR},
      {"t:\\home\\Sub\\name", CreateMode::Append, ELOOP},
      {"t:\\home\\Sub\\name", CreateMode::Exclusive, EEXIST},
      {"t:\\away\\new", CreateMode::Exclusive, EXDEV},
      {"t:\\home", CreateMode::Exclusive, EXDEV},
  };
  // The same link at the final name gives ELOOP for Append but EEXIST for Exclusive, since an
  // exclusive create fails on any existing name, a link included.
  for (const Case& c : cases) {
    TextWriter writer;
    errno = 0;
    const bool opened = openTextWriterBeneath(writer, "t:\\home", c.path, LineEnd::CrLf, c.mode);
    EXPECT_EQ(opened, c.error == 0) << c.path;
    // A link opened as a folder without following it may be refused with either error, so both are
    // accepted.
    if (c.error == ENOTDIR) {
      EXPECT_TRUE(errno == ENOTDIR || errno == ELOOP) << c.path;
    } else if (c.error != 0) {
      EXPECT_EQ(errno, c.error) << c.path;
    }
    // Not closed here: the destructor writes the line out at the end of each turn, before the
    // files are read below.
    if (opened) writeTextLine(writer, "line");
  }
  EXPECT_EQ(get("home/Sub/new"), "line\r\n");
  EXPECT_EQ(get("target"), "kept\n");
  // Neither the path through home/link nor the one naming away directly may have left a file here.
  EXPECT_TRUE(std::filesystem::is_empty(host("away")));
  // The writer that any caller uses does not follow a link at the name either.
  TextWriter writer;
  EXPECT_FALSE(openTextWriter(writer, "t:\\home\\Sub\\name", LineEnd::CrLf, CreateMode::Append));
  EXPECT_EQ(errno, ELOOP);
  // The default mode is Truncate, so following the link would have emptied target even with
  // nothing written.
  EXPECT_FALSE(openTextWriter(writer, "t:\\home\\Sub\\name", LineEnd::CrLf));
  EXPECT_EQ(get("target"), "kept\n");
}

}  // namespace
