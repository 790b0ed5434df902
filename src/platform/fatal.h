// The one way out of the program that is not its normal end: flush, restore
// the terminal, write the message lines, exit with the code. Signals are
// recorded here and turned into that path by the main flow.
#pragma once

#include <csignal>
#include <string>
#include <vector>

/// What the terminal layer lends the fatal path, so that this layer does not
/// depend on it. Any hook may be null.
struct FatalHooks {
  void (*writeLine)(const std::string& line) = nullptr;  ///< through the channel
  void (*flush)() = nullptr;                             ///< pending output out
  void (*restore)() = nullptr;                           ///< terminal modes back
  bool (*stderrIsChannel)() = nullptr;                   ///< skip the stderr copy
  bool (*lineIsDead)() = nullptr;                        ///< write nothing more to it
};
/// Lends the hooks to the fatal path, replacing earlier ones.
void setFatalHooks(const FatalHooks& hooks);

/// Ends the program: flush, restore the terminal, write each line through the
/// terminal (and to standard error, the program's name in front, when that is
/// another file), exit(code).
[[noreturn]] void fatalExit(int code, const std::vector<std::string>& lines = {});

/// The input/output error report: names the errno, the operation ("opening",
/// "reading", "writing", ...) and the file as the user knows it (DOS-form
/// text); exits with errno as the code (EIO when errnoValue is 0).
[[noreturn]] void ioFailure(int errnoValue, const std::string& operation,
                            const std::string& dosPath);

/// Files that must not outlive a failure: the fatal path deletes each one
/// named here (a DOS-form path) before it exits, until forgetRemoveOnFailure.
void removeOnFailure(const std::string& dosPath);
/// The files named to removeOnFailure are complete now and stay.
void forgetRemoveOnFailure();

/// Writes the line and a line end to standard error, the sysop's log, and
/// nowhere else; a log that cannot be written is passed over. The fatal path
/// writes its lines there the same way.
void writeWarning(const std::string& line);

/// The normal end: flush, restore the terminal, exit(code).
[[noreturn]] void normalExit(int code);

/// SIGTERM, SIGHUP and SIGINT are recorded (the handler does nothing more);
/// SIGPIPE is ignored so that a write to a dead line fails with EPIPE, and
/// SIGXFSZ so that a write past the file size limit fails with EFBIG; an
/// uncaught exception restores the terminal before the program aborts.
void installSignalHandlers();
/// Gives signal number the handler (or SIG_IGN, SIG_DFL) with flags, no
/// other signal blocked while it runs; the disposition before goes to old
/// when given.
void setSignalHandler(int number, void (*handler)(int), int flags = 0,
                      struct sigaction* old = nullptr);
/// The signal recorded since start, or 0.
int pendingSignal();
/// Turns core dumps off for the rest of the run (RLIMIT_CORE 0, and the
/// process not dumpable, which a piped core pattern also obeys), so that a
/// secret read after it never lands in a core file; false, with the reason,
/// when either cannot be done.
bool stopCoreDumps(std::string& problem);
/// An undumpable process's /proc entry is closed to every other process, its
/// own children too: lend(true) opens it while a child must reach one of its
/// open files through it (RLIMIT_CORE stays 0), lend(false) closes it again.
/// Nothing to do for a process whose core dumps are on.
void lendProcEntry(bool lend);
/// Takes the hang-up end when a signal has been recorded: exit 128 + signal.
void checkPendingSignal();

/// Lends the procedure that keeps what the caller has done so far (the read
/// position of the group being read) when the call ends unasked; null for
/// none. It must not write to the channel.
void setHangUpSave(void (*save)());
/// The end of a call that was dropped (end of input, a line error) or told
/// to stop (SIGHUP, SIGTERM, SIGINT): the hang-up save runs once, a signal
/// recorded meanwhile not cutting it short, then the fatal path with the code.
[[noreturn]] void hangUpExit(int code);
