// Test support for the reply composer and the mail spooler: a scratch Waffle
// site mapped to drive c: with the user, temporary, spool and Waffle
// directories, the site and session values that go with it, file helpers and
// ways to capture what a call writes to the terminal, here or in a child.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scan/article_header.h"
#include "startup/command_line.h"
#include "startup/group_loop.h"
#include "startup/site_config.h"
#include "terminal/terminal.h"

namespace reply_test {

/// The article the tests reply to, as a DOS path.
inline constexpr const char* ArticlePath = "c:\\news\\comp\\misc\\121";

class ReplySite : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrel-reply-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    for (const char* dir : {"tmp", "user/alice", "user/bob", "news/comp/misc", "spool/hub",
                            "spool/outbox", "waffle/system", "waffle/uucp"})
      std::filesystem::create_directories(root + "/" + dir);
    setenv("VANTREL_DRIVE_C", root.c_str(), 1);
    siteConfig = SiteConfig{};
    siteConfig.tempDir = "c:\\tmp";
    siteConfig.userRootDir = "c:\\user";
    siteConfig.userHomeDir = "c:\\user\\alice";
    siteConfig.spoolDir = "c:\\spool";
    siteConfig.smartHost = "hub";
    siteConfig.waffleDir = "c:\\waffle";
    siteConfig.wafVersion = "1.64";
    siteConfig.uucpName = "mysite";
    siteConfig.nodeName = "mysite.example.org";
    siteConfig.organization = "Example Org";
    siteConfig.timeZone = "MST";
    sessionOptions = SessionOptions{};
    sessionOptions.userName = "alice";
    sessionOptions.fullName = "Alice Smith";
    sessionOptions.trusted = true;
    currentGroup = "comp.misc";
    clearHeaderCache();
  }
  void TearDown() override {
    termFlush();
    unsetenv("VANTREL_DRIVE_C");
    std::filesystem::remove_all(root);
  }

  /// Host path of a path relative to drive c:.
  std::string path(const std::string& relative) const { return root + "/" + relative; }
  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    std::ofstream(path(relative), std::ios::binary) << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(path(relative)));
  }
  /// The names in a directory, sorted.
  std::vector<std::string> names(const std::string& relative) const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path(relative)))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  /// Runs the call here, returning what it wrote to the terminal.
  template <typename Call>
  std::string captureOutput(Call call) const {
    termFlush();
    const std::string capturePath = root + "/captured";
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

  /// Starts the call in a child process with its output sent to /dev/null;
  /// the child ends with 0 when the call returns.
  template <typename Call>
  pid_t startChild(Call call) const {
    termFlush();
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      call();
      termFlush();
      _exit(0);
    }
    return pid;
  }
  /// Waits for a child; its exit code, or 128 + the signal that ended it.
  static int waitChild(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string root;
};

/// The lines of a text, split at the given line end; a last line without one
/// is kept too.
inline std::vector<std::string> splitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

inline int countOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

}  // namespace reply_test
