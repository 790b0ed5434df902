// The fatal path, the normal end and the recording of signals.
#include "platform/fatal.h"

#include "platform/paths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace {

/// What the terminal layer lent us; all null until setFatalHooks.
FatalHooks hooks;
/// True while a hook runs, so that a failure inside it (a flush that hits a
/// dead line and reports it) does not call the same hook again.
bool flushing = false;
bool restoring = false;
/// How deep we are in fatalExit; a failure inside the fatal path itself
/// ends the program at once.
int fatalDepth = 0;
/// The first of SIGTERM, SIGHUP, SIGINT received, or 0.
volatile std::sig_atomic_t recordedSignal = 0;

void recordSignal(int number) {
  if (recordedSignal == 0) recordedSignal = number;
}

void flushAndRestore() {
  if (!flushing && hooks.flush != nullptr) {
    flushing = true;
    hooks.flush();
    flushing = false;
  }
  if (!restoring && hooks.restore != nullptr) {
    restoring = true;
    hooks.restore();
    restoring = false;
  }
}

void writeToStderr(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report to
    done += static_cast<std::size_t>(n);
  }
}

void writeLines(const std::vector<std::string>& lines) {
  const bool toChannel =
      hooks.writeLine != nullptr && !(hooks.lineIsDead != nullptr && hooks.lineIsDead());
  const bool toStderr = !(hooks.stderrIsChannel != nullptr && hooks.stderrIsChannel());
  for (const std::string& line : lines) {
    if (toChannel) hooks.writeLine(line);
    if (toStderr) writeToStderr(line);
  }
}

/// An uncaught exception must not leave the terminal in raw mode.
void restoreAndAbort() {
  if (!restoring && hooks.restore != nullptr) {
    restoring = true;
    hooks.restore();
  }
  std::abort();
}

void setHandler(int number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait is interrupted and returns
  ::sigaction(number, &action, nullptr);
}

}  // namespace

void setFatalHooks(const FatalHooks& newHooks) { hooks = newHooks; }

namespace {
// Host paths of half-made results to delete if the program fails now.
std::vector<std::string> failureRemovals;

void removeFailureFiles() {
  for (const std::string& path : failureRemovals) ::unlink(path.c_str());
  failureRemovals.clear();
}
}  // namespace

void removeOnFailure(const std::string& dosPath) { failureRemovals.push_back(hostPath(dosPath)); }

void forgetRemoveOnFailure() { failureRemovals.clear(); }

void fatalExit(int code, const std::vector<std::string>& lines) {
  removeFailureFiles();
  if (++fatalDepth > 1) {
    // A hook failed on the way out (the channel died while we wrote to it):
    // the terminal is put back, the lines go only where they still can.
    if (!restoring && hooks.restore != nullptr) {
      restoring = true;
      hooks.restore();
    }
    if (!(hooks.stderrIsChannel != nullptr && hooks.stderrIsChannel())) {
      for (const std::string& line : lines) writeToStderr(line);
    }
    ::_exit(code);
  }
  flushAndRestore();
  writeLines(lines);
  flushAndRestore();
  std::fflush(nullptr);
  ::_exit(code);
}

void ioFailure(int errnoValue, const std::string& operation, const std::string& dosPath) {
  const int number = errnoValue == 0 ? EIO : errnoValue;
  fatalExit(number, {"input/output error " + std::to_string(number) + " (" +
                         std::strerror(number) + ") while " + operation + " " + dosPath});
}

void normalExit(int code) {
  flushAndRestore();
  std::fflush(nullptr);
  ::_exit(code);
}

void installSignalHandlers() {
  setHandler(SIGTERM, recordSignal);
  setHandler(SIGHUP, recordSignal);
  setHandler(SIGINT, recordSignal);
  setHandler(SIGPIPE, SIG_IGN);
  setHandler(SIGXFSZ, SIG_IGN);  // a write past the file size limit fails with EFBIG
  std::set_terminate(restoreAndAbort);
}

int pendingSignal() { return recordedSignal; }

void checkPendingSignal() {
  const int number = recordedSignal;
  if (number != 0) fatalExit(128 + number);
}
