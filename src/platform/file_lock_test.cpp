// Lock files beside the files they guard.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <set>
#include <string>

#include "support/text_file_fixture.h"

namespace {

using namespace test_support;

class FileLockTest : public TextFileFixture {};

TEST_F(FileLockTest, LockWaitsForTheOtherHolder) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    FileLock lock;
    lockFile(lock, "t:\\join");
    [[maybe_unused]] ssize_t n = ::write(ready[1], "L", 1);
    ::usleep(200 * 1000);
    // Written while the lock is still held, 200 ms after the ready byte, so a parent whose
    // lockFile returned without waiting would find no marker.
    put("marker", "child was here");
    ::_exit(0);  // the lock goes with the process
  }
  char byte;
  // Blocks until the child reports that it holds the lock; without this the parent could lock
  // first and look for the marker too early.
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

TEST_F(FileLockTest, LockFileThatIsNoPlainFileIsRefusedAndNotFollowed) {
  put("target", "kept\n");
  ASSERT_EQ(::symlink(host("target").c_str(), host("join.lck").c_str()), 0);
  // A dangling link: an open with O_CREAT that followed it would create "missing", which is
  // checked for below.
  ASSERT_EQ(::symlink(host("missing").c_str(), host("kill.lck").c_str()), 0);
  ASSERT_EQ(::mkfifo(host("fifo.lck").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(host("dir.lck").c_str(), 0700), 0);
  for (const char* file : {"t:\\join", "t:\\kill", "t:\\fifo", "t:\\dir"}) {
    FileLock lock;
    EXPECT_EQ(lockFile(lock, file), LockOutcome::Refused) << file;
    // The FIFO does get opened and is refused only by the S_ISREG check, so its descriptor must
    // have been closed again.
    EXPECT_EQ(lock.fd, -1) << file;
    EXPECT_EQ(tryLockFile(lock, file), LockOutcome::Refused) << file;
  }
  EXPECT_EQ(get("target"), "kept\n");
  EXPECT_FALSE(scratch.exists("missing"));
  FileLock held;
  EXPECT_EQ(tryLockFile(held, "t:\\seqf"), LockOutcome::Held);
  // fcntl locks belong to a process and are not inherited over fork, so only another process can
  // see Busy; a second tryLockFile here would be granted.
  EXPECT_EQ(test_support::runInChild([] {
              FileLock other;
              return std::string(tryLockFile(other, "t:\\seqf") == LockOutcome::Busy ? "busy"
                                                                                     : "not busy");
            }).result,
            "busy");
}

}  // namespace
