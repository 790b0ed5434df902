// The one way out of the program that is not its normal end: flush, restore
// the terminal, write the message lines, exit with the code. Signals are
// recorded here and turned into that path by the main flow.
//
// How vantrel reports a failure, in every layer:
//
// - The program ends only here. fatalExit is the one fatal path; ioFailure,
//   hangUpExit and normalExit go through it or end the same way, and
//   terminal/'s termFail and termFailNotice (the lines on the caller's
//   screen and in the sysop's log first) are its form for the layers
//   above. No other code calls exit, _exit or abort (a forked child that
//   cannot exec excepted; layers.OnlyTheFatalPathEndsTheProgram checks it).
//   A failure the run cannot go on from ends it where it is found: a
//   start-up check that fails (usage, configuration, "not joined to") with
//   termFail(ExitFailure, lines); a file the program cannot do without with
//   ioFailure(errno, operation, DOS-form path); the news server with
//   newsServerFailed (scan/); a dropped line or a recorded signal with
//   hangUpExit. The exit codes are in exit_codes.h: 0 the normal
//   end, 1 a failed start-up check, the errno for an input/output failure
//   (5, EIO, for a short record or an unreachable news server), 128 + the
//   signal for SIGHUP, SIGINT, SIGTERM, and 129 for a dropped line.
// - An operation on a system resource (a file, a link, a child it starts)
//   whose failure its caller may pass over returns bool, false with errno
//   set: the caller passes over what may be missing and hands the rest to
//   ioFailure, which wants the errno. One whose failure no caller passes
//   over takes ioFailure itself (lockFile, a text writer's write). Where
//   more than done or failed can come of it, an enum names the outcomes
//   (LockOutcome). A descriptor is returned as POSIX does, -1 with errno.
//   A child's outcome is a result record whose startError holds the errno
//   of a start that failed (0 when it ran).
// - Everything else that can fail for a reason a person reads (input
//   parsed from a file or an argument, the news client, a setting) returns
//   bool, false with the reason in a `std::string& problem` (or the
//   record's `problem` field); its caller words it for the caller's screen
//   or the sysop's log.
// - What the run passes over and goes on from is a warning: termWarn (the
//   caller's screen and the sysop's log), termSysopLog or writeWarning (the
//   sysop's log, standard error, only). A warning never changes the exit
//   code. A pure function that falls back on a default hands the warning
//   text to its caller to log.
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
