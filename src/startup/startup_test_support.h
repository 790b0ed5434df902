// Helpers for the start-up module tests: a scratch directory standing in for
// drive C:, and a forked run of start-up code whose terminal output, standard
// error and exit code are caught, so that exits can be tested in-process.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/terminal.h"

namespace startup_test {

/// A directory under /tmp, removed with everything in it at the end.
struct ScratchDir {
  std::string root;
  ScratchDir() {
    char name[] = "/tmp/vantrel-startup-XXXXXX";
    if (::mkdtemp(name) != nullptr) root = name;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// Host path of a path relative to the root.
  std::string path(const std::string& relative) const { return root + "/" + relative; }
  /// Writes the bytes to a file, creating its directories.
  void write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file = path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  void makeDir(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }
};

/// What a forked run left behind.
struct ChildResult {
  int exitCode = -1;   ///< exit status; 128 + signal when killed
  std::string output;  ///< what went to the channel (standard output), CRs removed
  std::string errors;  ///< standard error
  std::string result;  ///< the text the body returned (only when it returned)

  /// The output's lines.
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }
};

inline std::string readWhole(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Runs body in a child process whose standard input is /dev/null and whose
/// standard output (the channel of both profiles when no serial device is
/// named) and standard error go to files. The environment variables are set
/// in the child only ("NAME=value"; "NAME" alone unsets). A body that
/// returns ends the child with exit code 0 after the terminal is flushed.
inline ChildResult runInChild(const std::vector<std::string>& environment,
                              const std::function<std::string()>& body) {
  ScratchDir capture;
  const std::string outPath = capture.path("out"), errPath = capture.path("err"),
                    resultPath = capture.path("result");
  std::fflush(nullptr);  // nothing buffered in the parent may be written twice
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(99);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const char* name : {"VANTREL_COM1", "VANTREL_COM2", "NET_NAME", "EDITOR", "FULLNAME",
                             "WAFVERSION", "TZ", "WAFFLE"})
      ::unsetenv(name);
    for (const std::string& entry : environment) {
      const std::size_t equals = entry.find('=');
      if (equals == std::string::npos)
        ::unsetenv(entry.c_str());
      else
        ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    const std::string result = body();
    termFlush();
    std::ofstream(resultPath, std::ios::binary) << result;
    std::fflush(nullptr);
    ::_exit(0);
  }
  ChildResult done;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return done;
  done.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  for (char c : readWhole(outPath))
    if (c != '\r') done.output += c;
  done.errors = readWhole(errPath);
  done.result = readWhole(resultPath);
  return done;
}

}  // namespace startup_test
