// Test support for the reading-state modules: a scratch user directory mapped
// to drive c: ("c:\home\alice"), file helpers, and ways to run a call while
// capturing what it writes to the terminal, in this process or in a child
// (for calls that end the program).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "scan/article_table.h"
#include "startup/group_loop.h"
#include "startup/site_config.h"
#include "terminal/terminal.h"

namespace state_test {

/// What a call wrote and how the child running it ended.
struct ChildResult {
  int exitCode = -1;   ///< exit status, or 128 + signal
  std::string output;  ///< everything written to standard output
};

class ScratchHome : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrel-state-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directories(root + "/home/alice");
    std::filesystem::create_directories(root + "/tmp");
    setenv("VANTREL_DRIVE_C", root.c_str(), 1);
    siteConfig = SiteConfig{};
    siteConfig.tempDir = "c:\\tmp";
    siteConfig.userHomeDir = "c:\\home\\alice";
    siteConfig.joinPath = "c:\\home\\alice\\join";
    siteConfig.killPath = "c:\\home\\alice\\kill";
    currentGroup.clear();
    joinedGroupCount = 0;
    articleTable.count = 0;
    articleTable.highestRead = 0;
  }
  void TearDown() override {
    termFlush();
    unsetenv("VANTREL_DRIVE_C");
    std::filesystem::remove_all(root);
  }

  /// Host path of a file in the user directory.
  std::string home(const std::string& name) const { return root + "/home/alice/" + name; }

  void writeHome(const std::string& name, const std::string& bytes) const {
    std::ofstream(home(name), std::ios::binary) << bytes;
  }
  std::string readHome(const std::string& name) const {
    std::ifstream in(home(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool existsHome(const std::string& name) const { return std::filesystem::exists(home(name)); }

  /// Runs the call here, returning what it wrote to the terminal.
  template <typename Call>
  std::string captureOutput(Call call) const {
    termFlush();
    std::string capturePath = root + "/captured";
    int saved = dup(1);
    int fd = open(capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
    call();
    termFlush();
    dup2(saved, 1);
    close(saved);
    std::ifstream in(capturePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  /// Runs the call in a child process (for calls that end the program); the
  /// child ends with 0 when the call returns.
  template <typename Call>
  ChildResult runInChild(Call call) const {
    termFlush();
    std::string capturePath = root + "/child-output";
    pid_t pid = fork();
    if (pid == 0) {
      int out = open(capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int in = open("/dev/null", O_RDONLY);
      dup2(out, 1);
      dup2(in, 0);
      // The sysop's copy of fatal messages is not what the tests look at.
      int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 2);
      call();
      termFlush();
      _exit(0);
    }
    ChildResult result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(capturePath, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
  }

  std::string root;
};

/// True when the text holds the piece.
inline bool holds(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

}  // namespace state_test
