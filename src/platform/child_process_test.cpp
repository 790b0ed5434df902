// Finding and running the editor: PATH lookup, DOS endings, the argument
// list, the confined environment, the channel and the start error.
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// A scratch directory "bin" with small shell-script editors, on PATH.
class ChildProcessTest : public ::testing::Test {
 protected:
  std::string root;
  std::string savedPath;

  void SetUp() override {
    char pattern[] = "/tmp/vantrel-child-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    ASSERT_EQ(::mkdir((root + "/bin").c_str(), 0755), 0);
    // Writes its arguments, one a line, and chosen variables to "out".
    makeScript("bin/record",
               "for a in \"$@\"; do echo \"arg:$a\"; done > " + root + "/out\n"
               "echo \"SHELL=${SHELL-unset} EDITOR=${EDITOR-unset} VISUAL=${VISUAL-unset}\" >> " +
                   root + "/out\n",
               0755);
    makeScript("bin/plain", "exit 3\n", 0644);       // not executable
    writeFile("bin/garbage", std::string("\x7f" "ELFjunk", 8), 0755);  // cannot be executed
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ("/nonexistent::" + root + "/bin:/bin:/usr/bin").c_str(), 1);
    ::setenv("VANTREL_DRIVE_S", root.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath.c_str(), 1);
    ::unsetenv("VANTREL_DRIVE_S");
    std::system(("rm -rf '" + root + "'").c_str());
  }
  void writeFile(const std::string& rel, const std::string& text, mode_t mode) {
    std::ofstream((root + "/" + rel).c_str(), std::ios::binary) << text;
    ASSERT_EQ(::chmod((root + "/" + rel).c_str(), mode), 0);
  }
  void makeScript(const std::string& rel, const std::string& body, mode_t mode) {
    writeFile(rel, "#!/bin/sh\n" + body, mode);
  }
  std::string output() {
    std::ifstream in(root + "/out");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(ChildProcessTest, FindProgram) {
  struct Case {
    const char* dos;
    std::string expected;
  } cases[] = {
      {"record", root + "/bin/record"},           // bare name on PATH
      {"RECORD.EXE", ""},                          // PATH names keep their case
      {"record.exe", root + "/bin/record"},        // DOS ending dropped
      {"record.Bat", root + "/bin/record"},
      {"s:\\bin\\record.com", root + "/bin/record"},
      {"s:\\BIN\\Record", root + "/bin/record"},   // a path resolves without case
      {"plain", ""},                               // not executable: not taken from PATH
      {"s:\\bin\\plain", root + "/bin/plain"},     // a path is taken; starting it fails
      {"s:\\bin\\missing.exe", ""},
      {"s:\\bin", ""},                             // a directory is no program
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(findProgram(c.dos), c.expected) << c.dos;
}

TEST(ChildProcess, IsNanoEditor) {
  EXPECT_TRUE(isNanoEditor("/usr/bin/nano"));
  EXPECT_TRUE(isNanoEditor("rnano"));
  EXPECT_FALSE(isNanoEditor("/usr/bin/nano-tiny"));
  EXPECT_FALSE(isNanoEditor("/opt/nano/vi"));
}

TEST_F(ChildProcessTest, ArgumentsPassWithoutAShell) {
  ::setenv("EDITOR", "ed", 1);
  ChildRequest request;
  request.programDosPath = "record";
  request.arguments = {"-x", "two words", "$HOME;*"};
  EXPECT_EQ(runChild(request), 0);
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
  EXPECT_EQ(runChild(request), 0);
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
    EXPECT_EQ(runChild(request), c.error) << c.program;
  }
}

TEST_F(ChildProcessTest, ChannelBecomesTheChildsStandardFiles) {
  makeScript("bin/echoer", "read line; echo \"got $line\"; echo err >&2\n", 0755);
  const std::string channel = root + "/channel";
  writeFile("channel", "hello\n", 0644);
  const int fd = ::open(channel.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ChildRequest request;
  request.programDosPath = "echoer";
  request.channelFd = fd;
  EXPECT_EQ(runChild(request), 0);
  ::close(fd);
  std::ifstream in(channel);
  std::stringstream text;
  text << in.rdbuf();
  // Reading the line moved the shared offset past it; the output follows.
  EXPECT_EQ(text.str(), "hello\ngot hello\nerr\n");
}

TEST_F(ChildProcessTest, InterruptsAreIgnoredOnlyWhileWaiting) {
  // The editor sends SIGINT to us, then to itself; it must die of it
  // (default disposition) while we go on, and our handler is back after.
  makeScript("bin/interrupt", "kill -INT $PPID; kill -INT $$; echo survived > " + root + "/out\n", 0755);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGINT, SIG_DFL);
    ChildRequest request;
    request.programDosPath = "interrupt";
    if (runChild(request) != 0) ::_exit(10);
    struct sigaction now;
    ::sigaction(SIGINT, nullptr, &now);
    ::_exit(now.sa_handler == SIG_DFL ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(output(), "");
}

}  // namespace
