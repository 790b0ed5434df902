// Finding and running the editor: PATH lookup, DOS endings, the argument
// list, the confined environment, the channel and the start error.
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "support/child_run.h"
#include "support/scratch_dir.h"

namespace {

/// A scratch directory "bin" with small shell-script editors, on PATH.
class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.mapDrive('s');
    // Writes its arguments, one a line, and chosen variables to "out".
    scratch.writeScript(
        "bin/record",
        "for a in \"$@\"; do echo \"arg:$a\"; done > " + root +
            "/out\n"
            "echo \"SHELL=${SHELL-unset} EDITOR=${EDITOR-unset} VISUAL=${VISUAL-unset}\" >> " +
            root + "/out\n");
    scratch.writeScript("bin/plain", "exit 3\n", 0644);  // not executable
    writeFile("bin/garbage",
              std::string("\x7f"
                          "ELFjunk",
                          8),
              0755);  // cannot be executed
  }
  void writeFile(const std::string& rel, const std::string& text, mode_t mode) {
    scratch.write(rel, text);
    ASSERT_EQ(::chmod(scratch.path(rel).c_str(), mode), 0);
  }
  std::string output() { return scratch.read("out"); }

  test_support::ScratchDir scratch{"child"};
  const std::string root = scratch.root;
  test_support::ScopedVariable path{"PATH", "/nonexistent::" + root + "/bin:/bin:/usr/bin"};
};

TEST_F(ChildProcessTest, FindProgram) {
  struct Case {
    const char* dos;
    std::string expected;
  } cases[] = {
      {"record", root + "/bin/record"},      // bare name on PATH
      {"RECORD.EXE", ""},                    // PATH names keep their case
      {"record.exe", root + "/bin/record"},  // DOS ending dropped
      {"record.Bat", root + "/bin/record"},
      {"s:\\bin\\record.com", root + "/bin/record"},
      {"s:\\BIN\\Record", root + "/bin/record"},  // a path resolves without case
      {"plain", ""},                              // not executable: not taken from PATH
      {"s:\\bin\\plain", root + "/bin/plain"},    // a path is taken; starting it fails
      {"s:\\bin\\missing.exe", ""},
      {"s:\\bin", ""},  // a directory is no program
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(findProgram(c.dos), c.expected) << c.dos;
}

TEST_F(ChildProcessTest, ArgumentsPassWithoutAShell) {
  ::setenv("EDITOR", "ed", 1);
  ChildRequest request;
  request.programDosPath = "record";
  request.arguments = {"-x", "two words", "$HOME;*"};
  EXPECT_EQ(runChild(request).startError, 0);
  EXPECT_EQ(output(), "arg:-x\narg:two words\narg:$HOME;*\nSHELL=" +
                          std::string(std::getenv("SHELL") ? std::getenv("SHELL") : "unset") +
                          " EDITOR=ed VISUAL=unset\n");
  ::unsetenv("EDITOR");
}

TEST_F(ChildProcessTest, ConfinedChildHasNoShellOrEditor) {
  ::setenv("EDITOR", "ed", 1);
  ::setenv("VISUAL", "vi", 1);
  ChildRequest request;
  request.programDosPath = "record";
  request.confined = true;
  EXPECT_EQ(runChild(request).startError, 0);
  EXPECT_EQ(output(), "SHELL=/bin/false EDITOR=unset VISUAL=unset\n");
  ::unsetenv("EDITOR");
  ::unsetenv("VISUAL");
}

TEST_F(ChildProcessTest, StartErrorIsTheErrno) {
  struct Case {
    const char* program;
    int error;
  } cases[] = {
      {"nothing-of-that-name", ENOENT},
      {"s:\\bin\\plain", EACCES},
      {"s:\\bin\\garbage", ENOEXEC},
  };
  for (const Case& c : cases) {
    ChildRequest request;
    request.programDosPath = c.program;
    EXPECT_EQ(runChild(request).startError, c.error) << c.program;
  }
}

TEST_F(ChildProcessTest, ChannelBecomesTheChildsStandardFiles) {
  scratch.writeScript("bin/echoer", "read line; echo \"got $line\"; echo err >&2\n");
  const std::string channel = root + "/channel";
  writeFile("channel", "hello\n", 0644);
  const int fd = ::open(channel.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ChildRequest request;
  request.programDosPath = "echoer";
  request.channelFd = fd;
  EXPECT_EQ(runChild(request).startError, 0);
  ::close(fd);
  // Reading the line moved the shared offset past it; the output follows.
  EXPECT_EQ(scratch.read("channel"), "hello\ngot hello\nerr\n");
}

TEST_F(ChildProcessTest, ChannelThatIsNoTerminalGetsAPseudoTerminalRelayedToIt) {
  scratch.writeScript("bin/ttycheck",
                      "[ -t 0 ] && [ -t 1 ] && echo \"terminal, TERM=$TERM, $(stty size)\"\n");
  test_support::ScopedVariable term{"TERM", std::nullopt};
  for (const char* program : {"ttycheck", "s:\\bin\\garbage"}) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ChildRequest request;
    request.programDosPath = program;
    request.onPty = true;
    request.relayInFd = request.relayOutFd = ends[1];
    request.ptyRows = 25;
    const ChildResult result = runChild(request);
    ::close(ends[1]);
    std::string seen;
    char bytes[256];
    for (ssize_t n; (n = ::read(ends[0], bytes, sizeof bytes)) > 0;)
      seen.append(bytes, static_cast<std::size_t>(n));
    ::close(ends[0]);
    if (program == std::string("ttycheck")) {
      EXPECT_EQ(result.startError, 0);
      EXPECT_EQ(result.end, ChildEnd::Exited);
      EXPECT_EQ(seen, "terminal, TERM=ansi, 25 80\r\n");
    } else {
      EXPECT_EQ(result.startError, ENOEXEC);
      EXPECT_EQ(seen, "");
    }
  }
}

TEST_F(ChildProcessTest, InterruptsAreIgnoredOnlyWhileWaiting) {
  // The editor sends SIGINT to us, then to itself; it must die of it
  // (default disposition) while we go on, and our handler is back after.
  scratch.writeScript("bin/interrupt",
                      "kill -INT $PPID; kill -INT $$; echo survived > " + root + "/out\n");
  const test_support::ChildRun run = test_support::runInChild([] {
    ::signal(SIGINT, SIG_DFL);
    ChildRequest request;
    request.programDosPath = "interrupt";
    if (runChild(request).startError != 0) ::_exit(10);
    struct sigaction now;
    ::sigaction(SIGINT, nullptr, &now);
    ::_exit(now.sa_handler == SIG_DFL ? 0 : 11);
  });
  ASSERT_EQ(run.signal, 0) << "killed by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(output(), "");
}

FedChildResult runFed(const std::string& program, const std::string& input, int timeout = 0) {
  FedChildRequest request;
  request.program = program;
  request.arguments = {"one", "two words"};
  request.input = input;
  request.timeoutSeconds = timeout;
  return runFedChild(request);
}

TEST_F(ChildProcessTest, FedChildReadsTheInputAndReportsExitAndErrors) {
  scratch.writeScript("bin/mailer", "echo \"$@\" > " + root + "/args\ncat > " + root +
                                        "/out\necho on stdout\necho \"cannot: $1\" >&2\nexit 75\n");
  FedChildResult result = runFed(root + "/bin/mailer", "line 1\nline 2\n");
  EXPECT_EQ(result.startError, 0);
  EXPECT_EQ(result.exitCode, 75);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.errorText, "cannot: one\n");  // standard output is not collected
  EXPECT_EQ(output(), "line 1\nline 2\n");
  EXPECT_EQ(scratch.read("args"), "one two words\n");
}

TEST_F(ChildProcessTest, FedChildNeverBlocksOnLargeInputOrErrors) {
  // The child floods standard error before it reads anything; our input is
  // larger than any pipe holds.
  scratch.writeScript("bin/flood",
                      "head -c 300000 /dev/zero | tr '\\0' e >&2\ncat > " + root + "/out\n");
  scratch.writeScript("bin/deaf", "exit 0\n");  // never reads its input
  const std::string input(1 << 20, 'x');
  FedChildResult flood = runFed(root + "/bin/flood", input);
  EXPECT_EQ(flood.exitCode, 0);
  EXPECT_EQ(flood.errorText, std::string(MaxChildErrorText, 'e'));
  EXPECT_EQ(output().size(), input.size());
  FedChildResult deaf = runFed(root + "/bin/deaf", input);
  EXPECT_EQ(deaf.startError, 0);
  EXPECT_EQ(deaf.exitCode, 0);
}

TEST_F(ChildProcessTest, FedChildFailuresToStartAndTimeOut) {
  EXPECT_EQ(runFed(root + "/bin/missing", "x").startError, ENOENT);
  EXPECT_EQ(runFed(root + "/bin/plain", "x").startError, EACCES);
  scratch.writeScript("bin/slow", "exec sleep 60\n");
  FedChildResult slow = runFed(root + "/bin/slow", "x", 1);
  EXPECT_TRUE(slow.timedOut);
  EXPECT_EQ(slow.exitCode, 128 + SIGKILL);
}

TEST_F(ChildProcessTest, FedChildGetsNoOtherDescriptorOfOurs) {
  const int fd = ::open(root.c_str(), O_RDONLY);  // inheritable
  ASSERT_GE(fd, 3);
  scratch.writeScript("bin/fds",
                      "[ -e /proc/self/fd/" + std::to_string(fd) + " ] && echo open >&2; exit 0\n");
  FedChildResult result = runFed(root + "/bin/fds", "");
  ::close(fd);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errorText, "");
}

}  // namespace
