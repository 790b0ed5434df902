// The fatal path, the normal end and the recording of signals.
#include "platform/fatal.h"

#include "base/build_profile.h"
#include "platform/paths.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

/// The fatal path's state.
struct FatalState {
  FatalHooks hooks;        ///< what the terminal layer lent; all null until setFatalHooks
  bool flushing = false;   ///< the flush hook runs: a failure inside it does not call it again
  bool restoring = false;  ///< the restore hook runs, likewise
  int fatalDepth = 0;      ///< depth in fatalExit; a failure inside it ends the program at once
  volatile std::sig_atomic_t recordedSignal = 0;  ///< the first of SIGTERM, SIGHUP, SIGINT, or 0
  std::vector<std::string>
      failureRemovals;    ///< host paths of half-made results to delete on failure
  bool procLent = false;  ///< lendProcEntry made the undumpable process dumpable for a while
  void (*hangUpSave)() = nullptr;  ///< what the upper layers keep on a hang-up; null for none
  bool savingOnHangUp = false;     ///< the hang-up save runs: a recorded signal waits for it
};
FatalState fatalState;

void recordSignal(int number) {
  if (fatalState.recordedSignal == 0) fatalState.recordedSignal = number;
}

void flushAndRestore() {
  if (!fatalState.flushing && fatalState.hooks.flush != nullptr) {
    fatalState.flushing = true;
    fatalState.hooks.flush();
    fatalState.flushing = false;
  }
  if (!fatalState.restoring && fatalState.hooks.restore != nullptr) {
    fatalState.restoring = true;
    fatalState.hooks.restore();
    fatalState.restoring = false;
  }
}

/// A line of the fatal path as the sysop's log gets it: the program named in
/// front, as every other line of that log.
std::string logged(const std::string& line) { return std::string(DeliverableName) + ": " + line; }

void writeLines(const std::vector<std::string>& lines) {
  const bool toChannel = fatalState.hooks.writeLine != nullptr &&
                         !(fatalState.hooks.lineIsDead != nullptr && fatalState.hooks.lineIsDead());
  const bool toStderr =
      !(fatalState.hooks.stderrIsChannel != nullptr && fatalState.hooks.stderrIsChannel());
  for (const std::string& line : lines) {
    if (toChannel) fatalState.hooks.writeLine(line);
    if (toStderr) writeWarning(logged(line));
  }
}

/// The restore hook on the way out, unless it is what failed; never again after.
void restoreForTheEnd() {
  if (!fatalState.restoring && fatalState.hooks.restore != nullptr) {
    fatalState.restoring = true;
    fatalState.hooks.restore();
  }
}

/// An uncaught exception must not leave the terminal in raw mode.
void restoreAndAbort() {
  restoreForTheEnd();
  std::abort();
}

}  // namespace

void setFatalHooks(const FatalHooks& newHooks) { fatalState.hooks = newHooks; }

namespace {

void removeFailureFiles() {
  for (const std::string& path : fatalState.failureRemovals) ::unlink(path.c_str());
  fatalState.failureRemovals.clear();
}
}  // namespace

void removeOnFailure(const std::string& dosPath) {
  fatalState.failureRemovals.push_back(hostPath(dosPath));
}

void forgetRemoveOnFailure() { fatalState.failureRemovals.clear(); }

void fatalExit(int code, const std::vector<std::string>& lines) {
  removeFailureFiles();
  if (++fatalState.fatalDepth > 1) {
    // A hook failed on the way out (the channel died while we wrote to it):
    // the terminal is put back, the lines go only where they still can.
    restoreForTheEnd();
    if (!(fatalState.hooks.stderrIsChannel != nullptr && fatalState.hooks.stderrIsChannel())) {
      for (const std::string& line : lines) writeWarning(logged(line));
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
  fatalExit(number, {"input/output error " + std::to_string(number) + " (" + std::strerror(number) +
                     ") while " + operation + " " + dosPath});
}

void normalExit(int code) {
  flushAndRestore();
  std::fflush(nullptr);
  ::_exit(code);
}

void setSignalHandler(int number, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(number, &action, old);
}

void installSignalHandlers() {
  // No SA_RESTART: the wait is interrupted and returns.
  setSignalHandler(SIGTERM, recordSignal);
  setSignalHandler(SIGHUP, recordSignal);
  setSignalHandler(SIGINT, recordSignal);
  setSignalHandler(SIGPIPE, SIG_IGN);
  setSignalHandler(SIGXFSZ, SIG_IGN);  // a write past the file size limit fails with EFBIG
  std::set_terminate(restoreAndAbort);
}

int pendingSignal() { return fatalState.recordedSignal; }

bool stopCoreDumps(std::string& problem) {
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) {
    problem = std::string("core dumps cannot be turned off: ") + std::strerror(errno);
    return false;
  }
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    problem = std::string("the process cannot be made undumpable: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void lendProcEntry(bool lend) {
  if (lend && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0) {
    fatalState.procLent = ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0;
  } else if (!lend && fatalState.procLent) {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    fatalState.procLent = false;
  }
}

void checkPendingSignal() {
  const int number = fatalState.recordedSignal;
  if (number != 0 && !fatalState.savingOnHangUp) hangUpExit(128 + number);
}

void setHangUpSave(void (*save)()) { fatalState.hangUpSave = save; }

void hangUpExit(int code) {
  // Once only: a failure inside the save (the join file cannot be written)
  // takes the fatal path with its own report.
  if (!fatalState.savingOnHangUp && fatalState.hangUpSave != nullptr) {
    fatalState.savingOnHangUp = true;
    fatalState.hangUpSave();
  }
  fatalExit(code);
}

void writeWarning(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a log that cannot be written is no reason to stop
    done += static_cast<std::size_t>(n);
  }
}
