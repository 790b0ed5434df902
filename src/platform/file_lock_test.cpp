// Lock files beside the files they guard.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <set>

#include "support/text_file_fixture.h"

namespace {

using namespace test_support;
using Lines = std::vector<std::string>;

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

}  // namespace
