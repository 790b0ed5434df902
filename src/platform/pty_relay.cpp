// The pseudo-terminal relay and the signal-aware wait for a child.
//
// Every wait here is one ppoll: SIGCHLD (a child ended), SIGTERM and SIGHUP
// are blocked while the state is looked at (a reaped child, a recorded
// signal) and let in only by ppoll itself, so that no ending slips between
// the look and the wait. SIGCHLD gets a handler that does nothing for that
// time: its only work is to interrupt the wait.
//
// The relay never blocks on one side while the other has something to say:
// bytes read from a side wait in a buffer until the other side can take them,
// and a side is read again only once its buffer is empty, so neither buffer
// grows past one read.
//
// A closed slave side (POLLHUP on the master) is not the end of the child's
// output: what it wrote last may still wait on the master side, unread while
// the caller was being handed earlier bytes. The master side is read out to
// its end (EIO) once the child has ended.
#include "platform/pty_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/fatal.h"

namespace {

/// Bytes moved per read.
constexpr std::size_t ReadChunk = 4096;
/// Bytes handed to a ready descriptor per write: small enough that a
/// descriptor which polled writable takes them without blocking.
constexpr std::size_t WriteChunk = 512;

void wakeOnly(int) {}

/// The signal state of one wait: what was in force before it, and the mask
/// ppoll runs with.
struct WaitSignals {
  sigset_t previous;          ///< the mask before the wait
  sigset_t during;            ///< previous with SIGCHLD, SIGTERM and SIGHUP let in
  struct sigaction oldChild;  ///< the SIGCHLD disposition before the wait
};

WaitSignals beginWaiting() {
  WaitSignals waiting;
  setSignalHandler(SIGCHLD, wakeOnly, SA_NOCLDSTOP, &waiting.oldChild);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int number : {SIGCHLD, SIGTERM, SIGHUP}) sigaddset(&blocked, number);
  ::sigprocmask(SIG_BLOCK, &blocked, &waiting.previous);
  waiting.during = waiting.previous;
  for (int number : {SIGCHLD, SIGTERM, SIGHUP}) sigdelset(&waiting.during, number);
  return waiting;
}

void endWaiting(const WaitSignals& waiting) {
  ::sigprocmask(SIG_SETMASK, &waiting.previous, nullptr);
  ::sigaction(SIGCHLD, &waiting.oldChild, nullptr);
}

/// True once the child has ended (it is reaped then), or is no child of ours.
bool reaped(pid_t child) {
  int status = 0;
  const pid_t result = ::waitpid(child, &status, WNOHANG);
  return result == child || (result < 0 && errno == ECHILD);
}

/// Milliseconds left until deadline (never below 0).
long millisecondsLeft(const timespec& deadline) {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long left =
      (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
  return left > 0 ? left : 0;
}

/// Reads what a descriptor has into buffer. False at its end or on a failure.
bool readInto(int fd, std::string& buffer) {
  char bytes[ReadChunk];
  const ssize_t n = ::read(fd, bytes, sizeof bytes);
  if (n > 0) {
    buffer.append(bytes, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
}

/// Writes the start of buffer to a descriptor that polled writable. False on
/// a failure.
bool writeFrom(int fd, std::string& buffer) {
  const ssize_t n = ::write(fd, buffer.data(), std::min(buffer.size(), WriteChunk));
  if (n > 0) {
    buffer.erase(0, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
}

/// The relay's working record.
struct Relay {
  int masterFd;                ///< the child's pseudo-terminal
  int inFd;                    ///< the caller's keys
  int outFd;                   ///< the caller's screen
  std::string toChild;         ///< keys not yet taken by the pseudo-terminal
  std::string toCaller;        ///< output not yet taken by the caller's channel
  bool masterOpen = true;      ///< the pseudo-terminal still has a slave side
  bool masterReadOut = false;  ///< a read of the master side gave its end or failed
  ChannelCoding coding;        ///< what the caller's line does to its bytes
};

/// Bytes from the caller, as the child's keys (and answers for the caller).
void takeFromCaller(Relay& relay, std::string_view bytes) {
  if (relay.coding.fromCaller == nullptr) {
    relay.toChild.append(bytes);
    return;
  }
  std::string answers;
  relay.toChild += relay.coding.fromCaller(bytes, answers);
  relay.toCaller += answers;
}

/// Bytes from the child, as the caller's line carries them.
void takeFromChild(Relay& relay, std::string_view bytes) {
  if (relay.coding.toCaller == nullptr)
    relay.toCaller.append(bytes);
  else
    relay.toCaller += relay.coding.toCaller(bytes);
}

/// Reads what a descriptor has and hands it to take. False at its end or on
/// a failure.
template <typename Take>
bool readFrom(int fd, Relay& relay, Take take) {
  std::string bytes;
  if (!readInto(fd, bytes)) return false;
  if (!bytes.empty()) take(relay, bytes);
  return true;
}

/// What the child wrote before it ended, all of it, to the caller. False
/// when the channel fails or a signal says to stop.
bool flushToCaller(Relay& relay, const WaitSignals& waiting) {
  // The master side does not block: a read ends with EAGAIN once it is
  // empty, or with EIO once the slave side is closed and read out.
  char bytes[ReadChunk];
  for (ssize_t n; !relay.masterReadOut;) {
    n = ::read(relay.masterFd, bytes, sizeof bytes);
    if (n > 0)
      takeFromChild(relay, std::string_view(bytes, static_cast<std::size_t>(n)));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  while (!relay.toCaller.empty()) {
    if (pendingSignal() != 0) return false;
    pollfd out{relay.outFd, POLLOUT, 0};
    const int ready = ::ppoll(&out, 1, nullptr, &waiting.during);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    if (!writeFrom(relay.outFd, relay.toCaller)) return false;
  }
  return true;
}

/// One wait of the relay and the moves it allows. False when the caller's
/// channel has ended or failed.
bool relayStep(Relay& relay, const WaitSignals& waiting) {
  pollfd fds[3];
  fds[0] = {relay.inFd, static_cast<short>(relay.toChild.empty() ? POLLIN : 0), 0};
  short masterEvents = 0;
  if (relay.masterOpen) {
    if (relay.toCaller.empty()) masterEvents |= POLLIN;
    if (!relay.toChild.empty()) masterEvents |= POLLOUT;
  }
  fds[1] = {relay.masterOpen ? relay.masterFd : -1, masterEvents, 0};
  fds[2] = {relay.outFd, static_cast<short>(relay.toCaller.empty() ? 0 : POLLOUT), 0};
  const int ready = ::ppoll(fds, 3, nullptr, &waiting.during);
  if (ready < 0) return errno == EINTR;

  if ((fds[0].revents & POLLIN) != 0) {
    if (!readFrom(relay.inFd, relay, takeFromCaller)) return false;  // end of input: a hang-up
  } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    return false;
  }
  if ((fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  if ((fds[2].revents & POLLOUT) != 0 && !writeFrom(relay.outFd, relay.toCaller)) return false;

  if ((fds[1].revents & POLLIN) != 0) {
    if (!readFrom(relay.masterFd, relay, takeFromChild)) {
      relay.masterOpen = false;
      relay.masterReadOut = true;
    }
  } else if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // The slave side is closed: the child is ending. Its exit ends the relay,
    // and what it wrote last is read then.
    relay.masterOpen = false;
  }
  if (relay.masterOpen && (fds[1].revents & POLLOUT) != 0 &&
      !writeFrom(relay.masterFd, relay.toChild)) {
    relay.masterOpen = false;
  }
  if (!relay.masterOpen) relay.toChild.clear();
  return true;
}

}  // namespace

pid_t forkOnPty(int rows, int cols, int& masterFd) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid > 0) {
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    masterFd = master;
  }
  return pid;
}

ChildEnd relayPty(pid_t child, int masterFd, int inFd, int outFd, std::string_view firstInput,
                  const ChannelCoding& coding) {
  Relay relay{masterFd, inFd, outFd, std::string(), std::string(), true, false, coding};
  takeFromCaller(relay, firstInput);
  const int flags = ::fcntl(masterFd, F_GETFL);
  if (flags >= 0) ::fcntl(masterFd, F_SETFL, flags | O_NONBLOCK);
  const WaitSignals waiting = beginWaiting();
  ChildEnd end = ChildEnd::Exited;
  for (;;) {
    if (pendingSignal() != 0) {
      end = ChildEnd::Signalled;
      break;
    }
    if (reaped(child)) {
      if (!flushToCaller(relay, waiting))
        end = pendingSignal() != 0 ? ChildEnd::Signalled : ChildEnd::HungUp;
      break;
    }
    if (!relayStep(relay, waiting)) {
      end = ChildEnd::HungUp;
      break;
    }
  }
  if (end != ChildEnd::Exited) endChild(child);
  ::close(masterFd);
  endWaiting(waiting);
  return end;
}

ChildEnd waitForChildEnd(pid_t child) {
  const WaitSignals waiting = beginWaiting();
  ChildEnd end = ChildEnd::Exited;
  while (!reaped(child)) {
    if (pendingSignal() != 0) {
      endChild(child);
      end = ChildEnd::Signalled;
      break;
    }
    ::ppoll(nullptr, 0, nullptr, &waiting.during);
  }
  endWaiting(waiting);
  return end;
}

void endChild(pid_t child, int graceMs) {
  const WaitSignals waiting = beginWaiting();
  if (!reaped(child)) {
    ::kill(child, SIGTERM);
    timespec deadline;
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += graceMs / 1000;
    deadline.tv_nsec += static_cast<long>(graceMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      ++deadline.tv_sec;
      deadline.tv_nsec -= 1000000000L;
    }
    bool ended = false;
    for (long left; !(ended = reaped(child)) && (left = millisecondsLeft(deadline)) > 0;) {
      const timespec wait{left / 1000, (left % 1000) * 1000000L};
      ::ppoll(nullptr, 0, &wait, &waiting.during);
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  endWaiting(waiting);
}
