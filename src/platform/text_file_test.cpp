// Text files: line ends, Ctrl-Z, long lines, cut files, writers, locks and
// the replacements that must leave either the old or the new file whole.
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "support/child_run.h"
#include "support/scratch_dir.h"

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override { scratch.mapDrive('t'); }
  std::string host(const std::string& name) const { return scratch.path(name); }
  void put(const std::string& name, const std::string& bytes) { scratch.write(name, bytes); }
  std::string get(const std::string& name) const { return scratch.read(name); }
  std::set<std::string> entries() const { return scratch.nameSet(); }
  /// Every line of t:\name, read until atEndOfText says the text is done.
  std::vector<std::string> readAll(const std::string& name, TextForm form = TextForm::OwnFile) {
    TextReader reader;
    EXPECT_TRUE(openText(reader, "t:\\" + name, form));
    std::vector<std::string> lines;
    while (!atEndOfText(reader)) lines.push_back(readTextLine(reader));
    EXPECT_EQ(readTextLine(reader), "");  // a line read at the end is empty
    EXPECT_TRUE(atEndOfText(reader));
    return lines;
  }

  test_support::ScratchDir scratch{"textfile"};
};

/// Runs body in a forked child and gives its exit status (-1 on a signal).
template <typename Body>
int exitCodeOf(Body body) {
  return test_support::runInChild(body).exitCode;
}

/// Limits the file size in a child, as a full disk would stop a write.
void limitFileSize(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::close(2);  // the error report is not wanted in the test output
}

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, LineEndsCtrlZAndLongLines) {
  const std::string x300(300, 'x'), x255(255, 'x');
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},  // no line end after the last line
      {"a\n\rb", {"a", "", "b"}},      // LF then CR are two line ends
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"", {}},
      {"\x1a", {}},
      {"a\r\n\x1a junk\r\n", {"a"}},
      {"ab\x1a"
       "cd\r\n",
       {"ab"}},
      {x300 + "\nb", {x255, "b"}},
      {x300 + "\r\nb\r\n", {x255, "b"}},
      {std::string(8191, 'a') + "\r\nb\r\n",
       {std::string(255, 'a'), "b"}},  // CR LF across a refill
      {std::string("\0tab\tbyte\xff", 10) + "\n", {std::string("\0tab\tbyte\xff", 10)}},
  };
  for (const Case& c : cases) {
    put("f", c.bytes);
    EXPECT_EQ(readAll("f"), c.lines)
        << "input of " << c.bytes.size() << " bytes: " << c.bytes.substr(0, 20);
  }
}

TEST_F(TextFileTest, FormsDecideWhereTheTextEndsAndHowLongALineIs) {
  const std::string x300(300, 'x'), x255(255, 'x'), x9000(9000, 'y');
  struct Case {
    std::string bytes;
    TextForm form;
    Lines lines;
  } cases[] = {
      {"a\r\nSubject: \x1a!\r\nbody\r\n", TextForm::Article, {"a", "Subject: \x1a!", "body"}},
      {"a\r\nSubject: \x1a!\r\nbody\r\n", TextForm::OwnWholeLines, {"a", "Subject: "}},
      {x300 + "\nb", TextForm::OwnWholeLines, {x300, "b"}},
      {x300 + "\r\nb\x1a", TextForm::Article, {x300, "b\x1a"}},
      {x9000 + "\r\n" + x9000 + "\r", TextForm::Article, {x9000, x9000}},  // across refills
  };
  for (const Case& c : cases) {
    put("f", c.bytes);
    EXPECT_EQ(readAll("f", c.form), c.lines) << c.bytes.substr(0, 20);
  }
}

TEST_F(TextFileTest, PiecesCarryALineOfAnyLengthAndEndWithIt) {
  const std::string line(20000, 'p');
  put("f", line + "\r\n" + "ab\r\n" + line);
  TextReader reader;
  ASSERT_TRUE(openText(reader, "t:\\f", TextForm::Article));
  Lines lines;
  std::string piece;
  while (!atEndOfText(reader)) {
    std::string whole;
    bool ended = false;
    while (!ended) {
      ended = readTextPiece(reader, piece, 4096);
      EXPECT_LE(piece.size(), 4096u);
      whole += piece;
    }
    lines.push_back(whole);
  }
  EXPECT_EQ(lines, (Lines{line, "ab", line}));
  EXPECT_EQ(readTextLine(reader, 5), "");
  rewindText(reader);
  EXPECT_EQ(readTextLine(reader, 5), "ppppp");  // the rest of a line kept short is passed over
  EXPECT_EQ(readTextLine(reader, 5), "ab");
}

TEST_F(TextFileTest, PendingFileAppearsWholeUnderAFreeNameOrNotAtAll) {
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

TEST_F(TextFileTest, FreshWriterReplacesALinkAndTakesTheModelsMode) {
  put("join", "g 1\r\n");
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
  ASSERT_EQ(::lstat(host("join.bak").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode, S_IFREG | 0604);
}

TEST_F(TextFileTest, BackupCopyIsLeftAloneOnlyWhenItIsWhatAFreshOneWouldBe) {
  enum class At { Same, OtherBytes, Longer, OtherMode, HardLink, SymLink, Nothing };
  const struct {
    At at;
    bool leftAlone;  ///< the file there before is there afterwards, not made again
  } cases[] = {{At::Same, true},     {At::OtherBytes, false}, {At::Longer, false},
               {At::OtherMode, false}, {At::HardLink, false}, {At::SymLink, false},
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
    if (c.at == At::HardLink) {
      ASSERT_EQ(::link(host(other).c_str(), host(bak).c_str()), 0);
    } else if (c.at == At::SymLink) {
      ASSERT_EQ(::symlink(host(other).c_str(), host(bak).c_str()), 0);
    } else if (scratch.exists(bak)) {
      ASSERT_EQ(::chmod(host(bak).c_str(), c.at == At::OtherMode ? 0600 : 0604), 0);
    }
    // An old time on what is there tells it apart from a file made new
    // (which may well get the freed inode number).
    const timespec old[2] = {{946684800, 0}, {946684800, 0}};
    const bool there = ::utimensat(AT_FDCWD, host(bak).c_str(), old, AT_SYMLINK_NOFOLLOW) == 0;

    ASSERT_TRUE(writeBackupCopy("t:\\" + bak, "g 1\r\n", "t:\\join")) << tag;
    struct stat after;
    ASSERT_EQ(::lstat(host(bak).c_str(), &after), 0) << tag;
    EXPECT_EQ(get(bak), "g 1\r\n") << tag;
    EXPECT_EQ(after.st_mode, S_IFREG | 0604) << tag;
    EXPECT_EQ(after.st_nlink, 1u) << tag;
    EXPECT_EQ(there && after.st_mtim.tv_sec == old[1].tv_sec, c.leftAlone) << tag;
    EXPECT_EQ(get(other), "g 1\r\n") << tag;  // what a second name or link led to is untouched
  }
}

TEST_F(TextFileTest, EveryCutOfAFileReadsAsAPrefixOfIt) {
  const std::string whole = "Path: a!b\r\nSubject: cut\rFrom: x@y\n\n" + std::string(400, 'z') +
                            "\r\nlast\r\n\x1atrailing";
  put("whole", whole);
  const Lines full = readAll("whole");
  ASSERT_EQ(full.size(), 6u);
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    put("cut", whole.substr(0, length));
    const Lines lines = readAll("cut");
    ASSERT_LE(lines.size(), full.size()) << length;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i + 1 < lines.size()) {
        ASSERT_EQ(lines[i], full[i]) << length;
      } else {
        ASSERT_EQ(full[i].compare(0, lines[i].size(), lines[i]), 0) << length;
      }
    }
  }
}

TEST_F(TextFileTest, OnlyRegularFilesOpen) {
  put("plain", "text\n");
  ASSERT_EQ(::mkdir(host("dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(host("fifo").c_str(), 0644), 0);  // no writer: a blocking open would hang
  ASSERT_EQ(::symlink("plain", host("link").c_str()), 0);
  struct Case {
    const char* dos;
    bool opens;
    bool appends;  ///< a link is read through, never written through
  } cases[] = {
      {"t:\\plain", true, true},    {"t:\\PLAIN", true, true},  {"t:\\link", true, false},
      {"t:\\missing", false, false}, {"t:\\dir", false, false},  {"t:\\fifo", false, false},
      {"/dev/null", false, false},
  };
  for (const Case& c : cases) {
    TextReader reader;
    EXPECT_EQ(openText(reader, c.dos), c.opens) << c.dos;
    std::string bytes;
    EXPECT_EQ(readFileBytes(c.dos, bytes, 100), c.opens) << c.dos;
    TextWriter writer;
    EXPECT_EQ(openTextWriter(writer, c.dos, LineEnd::CrLf, CreateMode::Append), c.appends)
        << c.dos;
  }
  EXPECT_EQ(get("plain"), "text\n");
}

TEST_F(TextFileTest, RewindReadsTheFileAsItIsNow) {
  put("join", "one\r\ntwo\r\n");
  TextReader reader;
  ASSERT_TRUE(openText(reader, "t:\\join"));
  EXPECT_EQ(readTextLine(reader), "one");
  rewindText(reader);
  EXPECT_EQ(readTextLine(reader), "one");
  atomicRewrite("t:\\join", {"new"}, LineEnd::CrLf);
  rewindText(reader);
  EXPECT_EQ(readTextLine(reader), "new");
  EXPECT_TRUE(atEndOfText(reader));
  // Gone by its name: the open file still holds the text it had.
  ASSERT_EQ(::unlink(host("join").c_str()), 0);
  rewindText(reader);
  EXPECT_EQ(readTextLine(reader), "new");
}

TEST_F(TextFileTest, WritersKeepTheirLineEndsAndModes) {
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
  EXPECT_FALSE(openTextWriter(writer, "t:\\Crlf", LineEnd::CrLf, CreateMode::Exclusive));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(openTextWriter(writer, "t:\\absent", LineEnd::CrLf, CreateMode::Append));
  EXPECT_TRUE(openTextWriter(writer, "t:\\absent", LineEnd::CrLf, CreateMode::Exclusive));
  closeTextWriter(writer);
  EXPECT_EQ(get("absent"), "");
  EXPECT_EQ(entries(), (std::set<std::string>{"crlf", "absent"}));
}

TEST_F(TextFileTest, AtomicRewriteKeepsModeOwnerAndLink) {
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

TEST_F(TextFileTest, FailedWritesLeaveTheOldFileWhole) {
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

TEST_F(TextFileTest, PublishNewFileNeverOverwrites) {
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

TEST_F(TextFileTest, LockFileThatIsNoPlainFileIsRefusedAndNotFollowed) {
  put("target", "kept\n");
  ASSERT_EQ(::symlink(host("target").c_str(), host("join.lck").c_str()), 0);
  ASSERT_EQ(::symlink(host("missing").c_str(), host("kill.lck").c_str()), 0);
  ASSERT_EQ(::mkfifo(host("fifo.lck").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(host("dir.lck").c_str(), 0700), 0);
  for (const char* file : {"t:\\join", "t:\\kill", "t:\\fifo", "t:\\dir"}) {
    FileLock lock;
    EXPECT_EQ(lockFile(lock, file), LockOutcome::Refused) << file;
    EXPECT_EQ(lock.fd, -1) << file;
    EXPECT_EQ(tryLockFile(lock, file), LockOutcome::Refused) << file;
  }
  EXPECT_EQ(get("target"), "kept\n");
  EXPECT_FALSE(scratch.exists("missing"));
  FileLock held;
  EXPECT_EQ(tryLockFile(held, "t:\\seqf"), LockOutcome::Held);
  EXPECT_EQ(test_support::runInChild([] {
              FileLock other;
              return std::string(tryLockFile(other, "t:\\seqf") == LockOutcome::Busy ? "busy"
                                                                                     : "not busy");
            }).result,
            "busy");
}

TEST_F(TextFileTest, WriterBeneathAFolderPassesNoLink) {
  ASSERT_EQ(::mkdir(host("home").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(host("home/Sub").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(host("away").c_str(), 0700), 0);
  put("target", "kept\n");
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
  for (const Case& c : cases) {
    TextWriter writer;
    errno = 0;
    const bool opened = openTextWriterBeneath(writer, "t:\\home", c.path, LineEnd::CrLf, c.mode);
    EXPECT_EQ(opened, c.error == 0) << c.path;
    if (c.error == ENOTDIR) {
      EXPECT_TRUE(errno == ENOTDIR || errno == ELOOP) << c.path;
    } else if (c.error != 0) {
      EXPECT_EQ(errno, c.error) << c.path;
    }
    if (opened) writeTextLine(writer, "line");
  }
  EXPECT_EQ(get("home/Sub/new"), "line\r\n");
  EXPECT_EQ(get("target"), "kept\n");
  EXPECT_TRUE(std::filesystem::is_empty(host("away")));
  // The writer that any caller uses does not follow a link at the name either.
  TextWriter writer;
  EXPECT_FALSE(openTextWriter(writer, "t:\\home\\Sub\\name", LineEnd::CrLf, CreateMode::Append));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(openTextWriter(writer, "t:\\home\\Sub\\name", LineEnd::CrLf));
  EXPECT_EQ(get("target"), "kept\n");
}

TEST(TemporaryName, OnlyTheNamesGivenToTemporariesOfAcceptedFiles) {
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

TEST_F(TextFileTest, LockWaitsForTheOtherHolder) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    FileLock lock;
    lockFile(lock, "t:\\join");
    [[maybe_unused]] ssize_t n = ::write(ready[1], "L", 1);
    ::usleep(200 * 1000);
    put("marker", "child was here");
    ::_exit(0);  // the lock goes with the process
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  FileLock lock;
  lockFile(lock, "t:\\join");
  EXPECT_EQ(get("marker"), "child was here");
  unlockFile(lock);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(entries(), (std::set<std::string>{"join.lck", "marker"}));  // never deleted
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(TextFileTest, ReadersTakeTheExactSpellingElseTheFirstVariant) {
  put("Kill", "first variant");
  put("kill", "exact");
  put("kilL", "last variant");
  struct Case {
    const char* dos;
    const char* text;
  } cases[] = {{"t:\\kill", "exact"}, {"t:\\KILL", "first variant"}, {"t:\\kilL", "last variant"}};
  for (const Case& c : cases) {
    std::string bytes;
    ASSERT_TRUE(readFileBytes(c.dos, bytes, 100)) << c.dos;
    EXPECT_EQ(bytes, c.text) << c.dos;
    TextReader reader;
    ASSERT_TRUE(openText(reader, c.dos)) << c.dos;
    EXPECT_EQ(readTextLine(reader), c.text) << c.dos;
  }
}

TEST_F(TextFileTest, ReadFileBytesAndRemoveFile) {
  const std::string raw("\x1a\0\r\nrecord", 10);
  put("Users", raw);
  std::string bytes;
  ASSERT_TRUE(readFileBytes("t:\\USERS", bytes, 1000));
  EXPECT_EQ(bytes, raw);
  ASSERT_TRUE(readFileBytes("t:\\users", bytes, 4));
  EXPECT_EQ(bytes, raw.substr(0, 4));
  removeFile("t:\\users");
  removeFile("t:\\users");  // missing: not an error
  EXPECT_EQ(entries(), std::set<std::string>{});
}

TEST_F(TextFileTest, MakeFolderTakesAnExistingFolderAndReportsAFile) {
  makeFolder("t:\\Home");
  makeFolder("t:\\HOME");  // there already, in another spelling
  EXPECT_EQ(entries(), std::set<std::string>{"Home"});
  put("plain", "x");
  EXPECT_EQ(exitCodeOf([] { makeFolder("t:\\plain"); }), EEXIST);
  EXPECT_EQ(exitCodeOf([] { makeFolder("t:\\missing\\home"); }), ENOENT);
}

}  // namespace
