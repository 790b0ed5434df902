#include "support/child_run.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "terminal/terminal.h"

namespace test_support {
namespace {

/// An in-memory file: a child's writes need no reader, so it never blocks.
int memoryFile(const char* name) {
  const int fd = ::memfd_create(name, 0);
  if (fd < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  return fd;
}

/// Everything in an in-memory file, which is closed afterwards.
std::string takeContents(int& fd) {
  std::string bytes;
  if (fd < 0) return bytes;
  char buffer[4096];
  off_t at = 0;
  for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += got)
    bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  fd = -1;
  return bytes;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

/// A pipe whose read end holds the keys; the write end is closed unless the
/// caller keeps it. Keys must fit in the pipe: nobody reads them yet.
int keyPipe(std::string_view keys, int* writeEnd) {
  int ends[2];
  if (::pipe(ends) != 0) {
    std::perror("pipe");
    std::abort();
  }
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const ssize_t n = keys.empty() ? 0 : ::write(ends[1], keys.data(), keys.size());
  if (n != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "the keys do not fit in a pipe";
  if (writeEnd != nullptr)
    *writeEnd = ends[1];
  else
    ::close(ends[1]);
  return ends[0];
}

void applyEnvironment(const std::vector<std::string>& environment) {
  ::unsetenv("VANTREL_COM1");
  ::unsetenv("VANTREL_COM2");
  for (const std::string& entry : environment) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos)
      ::unsetenv(entry.c_str());
    else
      ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
}

}  // namespace

std::vector<std::string> ChildRun::lines() const {
  std::vector<std::string> all;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

RunningChild startChild(const std::function<std::string()>& body, const ChildSetup& setup) {
  RunningChild child;
  // The account's ids, looked up before the fork.
  const passwd* account = nullptr;
  if (!setup.account.empty() && ::geteuid() == 0) {
    account = ::getpwnam(setup.account.c_str());
    if (account == nullptr) {
      ADD_FAILURE() << "no account " << setup.account;
      return child;
    }
  }
  const uid_t uid = account != nullptr ? account->pw_uid : 0;
  const gid_t gid = account != nullptr ? account->pw_gid : 0;
  child.outputFd = memoryFile("child-output");
  child.errorsFd = memoryFile("child-errors");
  child.resultFd = memoryFile("child-result");
  const int input = keyPipe(setup.keys, nullptr);
  // Nothing buffered here may be written twice, once by each process.
  std::fflush(nullptr);
  termFlush();
  child.pid = ::fork();
  if (child.pid == 0) {
    ::dup2(input, 0);
    ::dup2(child.outputFd, 1);
    ::dup2(child.errorsFd, 2);
    ::close(input);
    applyEnvironment(setup.environment);
    if (account != nullptr &&
        (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
      std::perror("taking the account");
      ::_exit(126);
    }
    const std::string result = body();
    termFlush();
    writeAll(child.resultFd, result);
    std::fflush(nullptr);
    ::_exit(0);
  }
  ::close(input);
  if (child.pid < 0) ADD_FAILURE() << "fork failed";
  return child;
}

ChildRun finishChild(RunningChild& child) {
  ChildRun run;
  int status = 0;
  if (child.pid > 0 && ::waitpid(child.pid, &status, 0) == child.pid) {
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  child.pid = -1;
  run.output = takeContents(child.outputFd);
  run.errors = takeContents(child.errorsFd);
  run.result = takeContents(child.resultFd);
  return run;
}

std::string captureOutput(const std::function<void()>& call, std::string_view keys) {
  std::fflush(stdout);
  termFlush();
  int output = memoryFile("captured-output");
  int keysWriteEnd = -1;
  const int input = keyPipe(keys, &keysWriteEnd);
  const int savedIn = ::dup(0), savedOut = ::dup(1);
  ::dup2(input, 0);
  ::dup2(output, 1);
  call();
  termFlush();
  std::fflush(stdout);
  ::dup2(savedIn, 0);
  ::dup2(savedOut, 1);
  for (int fd : {savedIn, savedOut, input, keysWriteEnd}) ::close(fd);
  return takeContents(output);
}

}  // namespace test_support
