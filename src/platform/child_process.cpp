// Running child programs with fork and execve (no shell): the external editor,
// found on PATH or by its path, waited for with SIGINT and SIGQUIT ignored (on
// a channel that is no terminal, a socket or pipes, it is started on a
// pseudo-terminal that pty_relay connects to the channel); and a fed program,
// whose standard input is written and whose standard error is read through
// pipes in one poll loop, so that neither side can block the other however
// much either writes.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/string_utils.h"
#include "platform/fatal.h"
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

/// In the child, the last step: the signal dispositions and mask the
/// program set for itself are not the child's; then exec, and on failure its
/// errno written to reportFd and exit 127.
[[noreturn]] void execWithOwnSignals(const char* program, char* const* argv, char* const* envp,
                                     int reportFd) {
  for (int number : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP}) ::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(program, argv, envp);
  const int error = errno;
  [[maybe_unused]] ssize_t n = ::write(reportFd, &error, sizeof error);
  ::_exit(127);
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
  execWithOwnSignals(program, argv, envp, reportFd);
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
  setSignalHandler(SIGINT, SIG_IGN, 0, &saved.oldInt);
  setSignalHandler(SIGQUIT, SIG_IGN, 0, &saved.oldQuit);
  return saved;
}

void restoreInterrupts(const IgnoredInterrupts& saved) {
  ::sigaction(SIGINT, &saved.oldInt, nullptr);
  ::sigaction(SIGQUIT, &saved.oldQuit, nullptr);
}

/// The descriptor moved to 3 or above (the child's 0 to 2 are set from
/// these), close-on-exec; -1 stays -1.
int aboveStandardFiles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

/// The descriptors of a fed child, ours and the ones it is given.
struct FedPipes {
  int inputRead = -1, inputWrite = -1;  ///< its standard input
  int errorRead = -1, errorWrite = -1;  ///< its standard error
  int report[2] = {-1, -1};             ///< the failed exec's errno
  int null = -1;                        ///< /dev/null, its standard output
};

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void closePipes(FedPipes& pipes) {
  for (int* fd : {&pipes.inputRead, &pipes.inputWrite, &pipes.errorRead, &pipes.errorWrite,
                  &pipes.report[0], &pipes.report[1], &pipes.null})
    closeIfOpen(*fd);
}

/// Opens every descriptor; the errno of the first that fails, else 0.
int openPipes(FedPipes& pipes) {
  int input[2], error[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return errno;
  pipes.inputRead = aboveStandardFiles(input[0]);
  pipes.inputWrite = aboveStandardFiles(input[1]);
  if (::pipe2(error, O_CLOEXEC) != 0) return errno;
  pipes.errorRead = aboveStandardFiles(error[0]);
  pipes.errorWrite = aboveStandardFiles(error[1]);
  if (::pipe2(pipes.report, O_CLOEXEC) != 0) return errno;
  pipes.report[0] = aboveStandardFiles(pipes.report[0]);
  pipes.report[1] = aboveStandardFiles(pipes.report[1]);
  pipes.null = aboveStandardFiles(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  for (int fd : {pipes.inputRead, pipes.inputWrite, pipes.errorRead, pipes.errorWrite,
                 pipes.report[0], pipes.report[1], pipes.null})
    if (fd < 0) return errno != 0 ? errno : EMFILE;
  // Only our end of the input is non-blocking; the child reads as usual.
  ::fcntl(pipes.inputWrite, F_SETFL, ::fcntl(pipes.inputWrite, F_GETFL) | O_NONBLOCK);
  return 0;
}

/// In the child between fork and exec: its standard files from the pipes,
/// the report pipe as descriptor 3, every other descriptor closed (the
/// caller's channel and our files are not the mailer's).
[[noreturn]] void execFedChild(const char* program, char* const* argv, char* const* envp,
                               const FedPipes& pipes) {
  ::dup2(pipes.inputRead, 0);
  ::dup2(pipes.null, 1);
  ::dup2(pipes.errorWrite, 2);
  ::dup2(pipes.report[1], 3);
  ::fcntl(3, F_SETFD, FD_CLOEXEC);
  if (::close_range(4, ~0U, 0) != 0) {
    for (int fd = 4; fd < 1024; ++fd) ::close(fd);
  }
  execWithOwnSignals(program, argv, envp, 3);
}

int64_t monotonicMilliseconds() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/// Milliseconds left before the deadline for poll; -1 (for ever) without one.
int pollWait(int64_t deadline) {
  if (deadline < 0) return -1;
  return static_cast<int>(std::max<int64_t>(0, deadline - monotonicMilliseconds()));
}

/// Writes what poll allows of the input; closes our end once all is written
/// or the child no longer reads it.
void feedInput(FedPipes& pipes, const std::string& input, std::size_t& written) {
  while (written < input.size()) {
    const ssize_t n = ::write(pipes.inputWrite, input.data() + written, input.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n < 0) break;  // EPIPE: the child stopped reading
    written += static_cast<std::size_t>(n);
  }
  closeIfOpen(pipes.inputWrite);
}

/// Reads what is there of the child's standard error, keeping the first
/// MaxChildErrorText bytes; closes our end at its end.
void collectErrors(FedPipes& pipes, std::string& text) {
  char buffer[4096];
  const ssize_t n = ::read(pipes.errorRead, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    closeIfOpen(pipes.errorRead);
    return;
  }
  text.append(buffer,
              std::min<std::size_t>(static_cast<std::size_t>(n),
                                    MaxChildErrorText - std::min(MaxChildErrorText, text.size())));
}

/// Feeds and drains the child until both pipes are done; false when the
/// deadline passed first.
bool exchangeWithChild(FedPipes& pipes, const std::string& input, int64_t deadline,
                       std::string& errorText) {
  std::size_t written = 0;
  if (input.empty()) closeIfOpen(pipes.inputWrite);
  while (pipes.inputWrite >= 0 || pipes.errorRead >= 0) {
    pollfd fds[2] = {{pipes.inputWrite, POLLOUT, 0}, {pipes.errorRead, POLLIN, 0}};
    const int ready = ::poll(fds, 2, pollWait(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    if (ready < 0) return true;
    if (fds[0].revents != 0) feedInput(pipes, input, written);
    if (fds[1].revents != 0) collectErrors(pipes, errorText);
  }
  return true;
}

/// Waits for the child until the deadline (for ever without one); kills it
/// when the deadline passes. Its exit status, 128 + signal when killed.
int reapChild(pid_t pid, int64_t deadline, bool& timedOut) {
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, deadline < 0 ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (done == 0) {
      if (timedOut || monotonicMilliseconds() >= deadline) {
        timedOut = true;
        ::kill(pid, SIGKILL);
        deadline = -1;  // now wait for it to go
      } else {
        ::poll(nullptr, 0, 10);
      }
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string findProgram(const std::string& programDosPath) {
  if (programDosPath.empty()) return {};
  const std::string found = findAsWritten(programDosPath);
  if (!found.empty()) return found;
  const std::string shorter = withoutDosEnding(programDosPath);
  return shorter.empty() ? std::string() : findAsWritten(shorter);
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
      result.end = relayPty(pid, masterFd, request.relayInFd, request.relayOutFd,
                            request.firstInput, request.coding);
    }
  }
  ::close(report[0]);
  restoreInterrupts(saved);
  return result;
}

FedChildResult runFedChild(const FedChildRequest& request) {
  FedChildResult result;
  std::vector<std::string> args{request.program};
  args.insert(args.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> environment = childEnvironment(false, false);
  const std::vector<char*> argv = pointersTo(args);
  const std::vector<char*> envp = pointersTo(environment);
  FedPipes pipes;
  result.startError = openPipes(pipes);
  if (result.startError != 0) {
    closePipes(pipes);
    return result;
  }
  // A child that stops reading must not end us with SIGPIPE.
  struct sigaction oldPipe;
  setSignalHandler(SIGPIPE, SIG_IGN, 0, &oldPipe);
  const pid_t pid = ::fork();
  if (pid == 0) execFedChild(request.program.c_str(), argv.data(), envp.data(), pipes);
  const int forkError = errno;
  closeIfOpen(pipes.inputRead);
  closeIfOpen(pipes.errorWrite);
  closeIfOpen(pipes.report[1]);
  closeIfOpen(pipes.null);
  if (pid < 0) {
    result.startError = forkError;
  } else {
    result.startError = startError(pipes.report[0]);
    const int64_t deadline =
        request.timeoutSeconds > 0 ? monotonicMilliseconds() + request.timeoutSeconds * 1000LL : -1;
    if (result.startError != 0) closeIfOpen(pipes.inputWrite);
    result.timedOut = !exchangeWithChild(pipes, request.input, deadline, result.errorText);
    result.exitCode = reapChild(pid, deadline, result.timedOut);
  }
  closePipes(pipes);
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  return result;
}
