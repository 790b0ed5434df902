// Running a program on a pseudo-terminal of its own and relaying bytes between
// it and the caller's channel (a socket or pipes, where a full-screen program
// could not run), and waiting for a child while SIGTERM and SIGHUP can still
// end it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

/// How a wait for a child (on a pseudo-terminal or on the caller's own
/// terminal) ended.
enum class ChildEnd : uint8_t {
  Exited,     ///< the child ended by itself
  HungUp,     ///< the caller's channel ended or failed; the child was ended
  Signalled,  ///< SIGTERM or SIGHUP was recorded (pendingSignal); the child was ended
};

/// forkpty with a window of rows x cols. In the child (0 returned) the
/// pseudo-terminal is the controlling terminal and standard input, output and
/// error. In the parent: the child's pid and its master side in masterFd
/// (close-on-exec); -1 with errno when no pseudo-terminal or process could be
/// had.
pid_t forkOnPty(int rows, int cols, int& masterFd);

/// What the caller's line does to the bytes it carries (a telnet
/// connection's commands); a null function passes bytes as they are.
struct ChannelCoding {
  /// The caller's bytes as the child's keys; protocol answers for the
  /// caller's line are appended to answers.
  std::string (*fromCaller)(std::string_view bytes, std::string& answers) = nullptr;
  /// The child's output as the caller's line carries it.
  std::string (*toCaller)(std::string_view bytes) = nullptr;
};

/// Relays bytes from inFd to the master side (firstInput, keys read before the
/// child started, goes first) and from the master side to outFd, until the
/// child ends (what it still wrote is relayed), the caller's channel ends or
/// fails (end of input, a hang-up error, POLLHUP), or a SIGTERM or SIGHUP is
/// recorded. In the last two cases the child is ended as endChild does.
/// The child is reaped and masterFd closed in every case.
/// Bytes from the caller (firstInput too) and to it pass through coding.
ChildEnd relayPty(pid_t child, int masterFd, int inFd, int outFd, std::string_view firstInput = {},
                  const ChannelCoding& coding = {});

/// Waits for a child that runs on the caller's own terminal; a SIGTERM or
/// SIGHUP recorded meanwhile ends it as endChild does. The child is reaped.
ChildEnd waitForChildEnd(pid_t child);

/// Ends a child: SIGTERM, then SIGKILL when it has not ended after graceMs;
/// reaped in both cases.
void endChild(pid_t child, int graceMs = 1000);
