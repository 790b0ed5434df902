// The fatal path, run in a forked child: its exit code, what the hooks saw
// (on the child's standard output) and what reached standard error.
#include "platform/fatal.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/build_profile.h"
#include "support/child_run.h"

namespace {

// Every body below ends its child itself; the hooks write to the child's
// standard output, which the run catches with its standard error.
using test_support::ChildRun;
using test_support::runInChild;

void logText(const char* text) { [[maybe_unused]] ssize_t n = ::write(1, text, std::strlen(text)); }
void hookWrite(const std::string& line) { logText(("W:" + line + ";").c_str()); }
void hookFlush() { logText("F;"); }
void hookRestore() { logText("R;"); }
bool yes() { return true; }
bool no() { return false; }

FatalHooks allHooks() {
  FatalHooks hooks;
  hooks.writeLine = hookWrite;
  hooks.flush = hookFlush;
  hooks.restore = hookRestore;
  hooks.stderrIsChannel = no;
  hooks.lineIsDead = no;
  return hooks;
}

/// A line as the sysop's log has it: the program's name in front.
std::string logged(const std::string& line) {
  return std::string(DeliverableName) + ": " + line + "\n";
}

TEST(Fatal, ExitWritesLinesThroughHooksAndStderr) {
  struct Case {
    const char* name;
    bool (*stderrIsChannel)();
    bool (*lineIsDead)();
    const char* hookLog;
    std::string errorText;
  } cases[] = {
      {"separate stderr", no, no, "F;R;W:one;W:two;F;R;", logged("one") + logged("two")},
      {"stderr is the channel", yes, no, "F;R;W:one;W:two;F;R;", ""},
      {"dead line", no, yes, "F;R;F;R;", logged("one") + logged("two")},
      {"no answers", nullptr, nullptr, "F;R;W:one;W:two;F;R;", logged("one") + logged("two")},
  };
  for (const Case& c : cases) {
    const ChildRun result = runInChild([&] {
      FatalHooks hooks = allHooks();
      hooks.stderrIsChannel = c.stderrIsChannel;
      hooks.lineIsDead = c.lineIsDead;
      setFatalHooks(hooks);
      fatalExit(1, {"one", "two"});
    });
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_EQ(result.output, c.hookLog) << c.name;
    EXPECT_EQ(result.errors, c.errorText) << c.name;
  }
}

TEST(Fatal, WithoutHooksOnlyStderr) {
  // Other tests of this runner may have opened the terminal, which lends
  // its hooks; this child starts without any.
  const ChildRun result = runInChild([] {
    setFatalHooks({});
    fatalExit(7, {"message"});
  });
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, logged("message"));
}

TEST(Fatal, IoFailureNamesErrnoOperationAndFile) {
  struct Case {
    int errnoValue;
    int exitCode;
    const char* line;
  } cases[] = {
      {ENOENT, 2,
       "input/output error 2 (No such file or directory) while opening c:\\waffle\\static"},
      {0, 5, "input/output error 5 (Input/output error) while opening c:\\waffle\\static"},
      {EFBIG, 27, "input/output error 27 (File too large) while opening c:\\waffle\\static"},
  };
  for (const Case& c : cases) {
    const ChildRun result =
        runInChild([&] { ioFailure(c.errnoValue, "opening", "c:\\waffle\\static"); });
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.errors, logged(c.line));
  }
}

TEST(Fatal, NormalExitFlushesAndRestores) {
  const ChildRun result = runInChild([] {
    setFatalHooks(allHooks());
    normalExit(0);
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "F;R;");
  EXPECT_EQ(result.errors, "");
}

void failingFlush() {
  logText("F;");
  fatalExit(129, {"line died"});
}

TEST(Fatal, AFailingHookDoesNotLoop) {
  const ChildRun result = runInChild([] {
    FatalHooks hooks = allHooks();
    hooks.flush = failingFlush;
    setFatalHooks(hooks);
    ioFailure(ENOSPC, "writing", "c:\\join");
  });
  EXPECT_EQ(result.exitCode, 129);
  EXPECT_EQ(result.output, "F;R;");  // the terminal is still restored
  EXPECT_EQ(result.errors, logged("line died"));
}

TEST(Fatal, SignalsAreRecordedAndInterruptWaits) {
  const ChildRun result = runInChild([] {
    installSignalHandlers();
    if (pendingSignal() != 0) ::_exit(10);
    // The pipe's only writer is the sender, so the read below can end only
    // by a signal or when the sender has given up (end of file).
    int idle[2];
    if (::pipe(idle) != 0) ::_exit(11);
    const pid_t parent = ::getpid();
    const pid_t sender = ::fork();
    if (sender == 0) {
      // SIGHUP again and again, for a signal that came before the read
      // began interrupts nothing; five seconds, then the read's end.
      ::close(idle[0]);
      for (int sent = 0; sent < 100; ++sent) {
        ::kill(parent, SIGHUP);
        ::usleep(50 * 1000);
      }
      ::_exit(0);
    }
    ::close(idle[1]);
    char byte;
    // No restart: the blocked read returns with EINTR once SIGHUP arrives.
    const bool interrupted = ::read(idle[0], &byte, 1) == -1 && errno == EINTR;
    ::kill(sender, SIGKILL);
    while (::waitpid(sender, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (!interrupted) ::_exit(12);
    if (pendingSignal() != SIGHUP) ::_exit(13);
    ::raise(SIGTERM);  // the first signal is the one kept
    checkPendingSignal();
  });
  EXPECT_EQ(result.exitCode, 128 + SIGHUP);
  EXPECT_EQ(result.errors, "");
}

TEST(Fatal, WriteToAClosedPipeFailsInsteadOfKilling) {
  const ChildRun result = runInChild([] {
    installSignalHandlers();
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(11);
    ::close(ends[0]);
    const bool failed = ::write(ends[1], "x", 1) == -1 && errno == EPIPE;
    checkPendingSignal();
    ::_exit(failed ? 0 : 12);
  });
  EXPECT_EQ(result.exitCode, 0);
}

void throwUnexpected() { throw std::runtime_error("unexpected"); }
// The test framework catches what a test throws; an exception leaving a
// noexcept function reaches std::terminate as an uncaught one does.
void escapeUncaught() noexcept { throwUnexpected(); }

TEST(Fatal, UncaughtExceptionRestoresTheTerminal) {
  const ChildRun result = runInChild([] {
    installSignalHandlers();
    setFatalHooks(allHooks());
    escapeUncaught();
  });
  EXPECT_EQ(result.signal, SIGABRT);
  EXPECT_EQ(result.output, "R;");
}

}  // namespace
