// Running the external editor: found on PATH or by its path, started with
// fork and execve (no shell), waited for with SIGINT and SIGQUIT ignored.
#include "platform/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/string_utils.h"
#include "platform/paths.h"

extern char** environ;

namespace {

bool isRegular(const std::string& host) {
  struct stat info;
  return ::stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// The text without a DOS executable's ending (".exe", ".com", ".bat", any case);
/// empty when it has none.
std::string withoutDosEnding(const std::string& name) {
  if (name.size() < 5) return {};
  const std::string ending = lowerCase(name.substr(name.size() - 4));
  if (ending != ".exe" && ending != ".com" && ending != ".bat") return {};
  return name.substr(0, name.size() - 4);
}

std::string searchPath(const std::string& name) {
  const char* variable = std::getenv("PATH");
  const std::string path = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string dir = end == start ? "." : path.substr(start, end - start);
    const std::string candidate = dir + "/" + name;
    if (isRegular(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == path.size()) return {};
    start = end + 1;
  }
}

bool isBareName(const std::string& name) {
  return name.find_first_of("/\\") == std::string::npos && !(name.size() >= 2 && name[1] == ':');
}

std::string findAsWritten(const std::string& programDosPath) {
  if (isBareName(programDosPath)) return searchPath(programDosPath);
  const std::string host = hostPath(programDosPath);
  return isRegular(host) ? host : std::string();
}

/// The environment the child gets; a confined child has no way to a shell
/// or to another editor through it.
std::vector<std::string> childEnvironment(bool confined) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (confined && (text.rfind("SHELL=", 0) == 0 || text.rfind("EDITOR=", 0) == 0 ||
                     text.rfind("VISUAL=", 0) == 0)) {
      continue;
    }
    entries.push_back(text);
  }
  if (confined) entries.push_back("SHELL=/bin/false");
  return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

/// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp,
                            int channelFd, int reportFd) {
  if (channelFd >= 0) {
    for (int target = 0; target <= 2; ++target) {
      if (channelFd == target)
        ::fcntl(target, F_SETFD, 0);  // keep it across exec
      else
        ::dup2(channelFd, target);
    }
  }
  // Dispositions the program set for itself are not the editor's.
  for (int number : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP}) ::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(program, argv, envp);
  const int error = errno;
  [[maybe_unused]] ssize_t n = ::write(reportFd, &error, sizeof error);
  ::_exit(127);
}

/// The errno the child reported before it could start, or 0 when the pipe
/// closed at exec.
int startError(int reportFd) {
  int error = 0;
  ssize_t n;
  do {
    n = ::read(reportFd, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void waitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

struct IgnoredInterrupts {
  struct sigaction oldInt, oldQuit;
};

IgnoredInterrupts ignoreInterrupts() {
  IgnoredInterrupts saved;
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &saved.oldInt);
  ::sigaction(SIGQUIT, &ignore, &saved.oldQuit);
  return saved;
}

void restoreInterrupts(const IgnoredInterrupts& saved) {
  ::sigaction(SIGINT, &saved.oldInt, nullptr);
  ::sigaction(SIGQUIT, &saved.oldQuit, nullptr);
}

}  // namespace

std::string findProgram(const std::string& programDosPath) {
  if (programDosPath.empty()) return {};
  const std::string found = findAsWritten(programDosPath);
  if (!found.empty()) return found;
  const std::string shorter = withoutDosEnding(programDosPath);
  return shorter.empty() ? std::string() : findAsWritten(shorter);
}

bool isNanoEditor(const std::string& hostProgram) {
  const std::size_t slash = hostProgram.rfind('/');
  const std::string base = slash == std::string::npos ? hostProgram : hostProgram.substr(slash + 1);
  return base == "nano" || base == "rnano";
}

int runChild(const ChildRequest& request) {
  std::string program = findProgram(request.programDosPath);
  if (program.empty()) return ENOENT;
  std::vector<std::string> args{program};
  args.insert(args.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> environment = childEnvironment(request.confined);
  const std::vector<char*> argv = pointersTo(args);
  const std::vector<char*> envp = pointersTo(environment);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  const IgnoredInterrupts saved = ignoreInterrupts();
  const pid_t pid = ::fork();
  if (pid == 0) execChild(program.c_str(), argv.data(), envp.data(), request.channelFd, report[1]);
  const int forkError = errno;
  ::close(report[1]);
  int result = forkError;
  if (pid > 0) {
    result = startError(report[0]);
    waitForChild(pid);
  }
  ::close(report[0]);
  restoreInterrupts(saved);
  return result;
}
