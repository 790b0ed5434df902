// Running the external editor: found on PATH or by its path, started with
// fork and execve (no shell), waited for with SIGINT and SIGQUIT ignored.
// On a channel that is no terminal (a socket, pipes) it is started on a
// pseudo-terminal that pty_relay connects to the channel.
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

#include "platform/paths.h"

extern char** environ;

namespace {

/// Columns of the pseudo-terminal a child gets: the screen's width.
constexpr int PtyColumns = 80;

bool isRegular(const std::string& host) {
  struct stat info;
  return ::stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// The text without a DOS executable's ending (".exe", ".com", ".bat", any case);
/// empty when it has none.
std::string withoutDosEnding(const std::string& name) {
  if (name.size() < 5) return {};
  std::string ending = name.substr(name.size() - 4);
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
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

/// The terminal type a child on a pseudo-terminal is given when the
/// environment names none: the caller's terminal speaks ANSI, as vantrel does.
constexpr const char* DefaultTerminalType = "TERM=ansi";

/// The environment the child gets; a confined child has no way to a shell
/// or to another editor through it.
std::vector<std::string> childEnvironment(bool confined, bool onPty) {
  std::vector<std::string> entries;
  bool typeNamed = false;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (onPty && text == "TERM=") continue;
    if (text.rfind("TERM=", 0) == 0) typeNamed = true;
    if (confined && (text.rfind("SHELL=", 0) == 0 || text.rfind("EDITOR=", 0) == 0 ||
                     text.rfind("VISUAL=", 0) == 0)) {
      continue;
    }
    entries.push_back(text);
  }
  if (confined) entries.push_back("SHELL=/bin/false");
  if (onPty && !typeNamed) entries.push_back(DefaultTerminalType);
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

ChildResult runChild(const ChildRequest& request) {
  ChildResult result;
  std::string program = findProgram(request.programDosPath);
  if (program.empty()) {
    result.startError = ENOENT;
    return result;
  }
  std::vector<std::string> args{program};
  args.insert(args.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> environment = childEnvironment(request.confined, request.onPty);
  const std::vector<char*> argv = pointersTo(args);
  const std::vector<char*> envp = pointersTo(environment);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    result.startError = errno;
    return result;
  }
  const IgnoredInterrupts saved = ignoreInterrupts();
  int masterFd = -1;
  const pid_t pid = request.onPty ? forkOnPty(request.ptyRows, PtyColumns, masterFd) : ::fork();
  if (pid == 0) {
    // On the pseudo-terminal, standard input, output and error are already its.
    execChild(program.c_str(), argv.data(), envp.data(), request.onPty ? -1 : request.channelFd,
              report[1]);
  }
  result.startError = errno;
  ::close(report[1]);
  if (pid > 0) {
    result.startError = startError(report[0]);
    if (!request.onPty) {
      result.end = waitForChildEnd(pid);
    } else if (result.startError != 0) {
      waitForChildEnd(pid);
      ::close(masterFd);
    } else {
      result.end =
          relayPty(pid, masterFd, request.relayInFd, request.relayOutFd, request.firstInput);
    }
  }
  ::close(report[0]);
  restoreInterrupts(saved);
  return result;
}
