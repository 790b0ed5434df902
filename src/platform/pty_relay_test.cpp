// The pseudo-terminal relay with real programs: rnano and nano edited from the
// far end of a socket pair as a caller on a door's socket would, the window
// size, keys read before the start, a caller who hangs up, a SIGTERM while
// the child runs, and a child that will not end on SIGTERM.
#include "platform/pty_relay.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"

namespace {

using test_support::ChildRun;
using test_support::RunningChild;

/// The far end of the channel, as the caller holds it.
struct Caller {
  int fd = -1;
  std::string seen;  ///< everything the relay sent so far
};

/// Reads what the relay sends until `text` has come after position from.
bool waitFor(Caller& caller, const std::string& text, std::size_t from = 0, int timeoutMs = 15000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (caller.seen.find(text, from) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{caller.fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char bytes[4096];
    const ssize_t n = ::read(caller.fd, bytes, sizeof bytes);
    if (n <= 0) return caller.seen.find(text, from) != std::string::npos;
    caller.seen.append(bytes, static_cast<std::size_t>(n));
  }
  return true;
}

void type(const Caller& caller, const std::string& keys) {
  ASSERT_EQ(::write(caller.fd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

/// The name of a relay's end, as the child hands it back.
std::string endName(ChildEnd end) {
  switch (end) {
    case ChildEnd::Exited:
      return "exited";
    case ChildEnd::HungUp:
      return "hung up";
    case ChildEnd::Signalled:
      return "signalled";
  }
  return "?";
}

/// Starts, in a child of the test, `argv` on a pseudo-terminal relayed to one
/// end of a socket pair; the other end is the caller's. The child hands back
/// how the relay ended.
/// A stand-in for a telnet line: "#" from the caller is a command, answered
/// with "!"; "g" to the caller goes out as "G".
std::string dropHashes(std::string_view bytes, std::string& answers) {
  std::string data;
  for (char c : bytes) {
    if (c == '#')
      answers += '!';
    else
      data += c;
  }
  return data;
}
std::string raiseGs(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out)
    if (c == 'g') c = 'G';
  return out;
}

RunningChild startRelay(const std::vector<std::string>& argv, Caller& caller,
                        const std::string& firstInput = "", bool coded = false) {
  int ends[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const int channel = ends[1];
  RunningChild child = test_support::startChild(
      [argv, channel, firstInput, coded] {
        installSignalHandlers();
        int master = -1;
        const pid_t pid = forkOnPty(24, 80, master);
        if (pid == 0) {
          std::vector<char*> args;
          for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
          args.push_back(nullptr);
          ::setenv("TERM", "xterm", 1);
          ::execvp(args[0], args.data());
          ::_exit(127);
        }
        if (pid < 0) return std::string("no pty");
        ChannelCoding coding;
        if (coded) coding = {dropHashes, raiseGs};
        return endName(relayPty(pid, master, channel, channel, firstInput, coding));
      },
      {});
  ::close(channel);
  caller.fd = ends[0];
  return child;
}

ChildRun finish(RunningChild& child, Caller& caller) {
  ChildRun run = test_support::finishChild(child);
  ::close(caller.fd);
  return run;
}

TEST(PtyRelay, CallerOnASocketEditsAFileInRnanoAndNano) {
  for (const char* editor : {"rnano", "nano"}) {
    test_support::ScratchDir scratch{"relay"};
    scratch.write("reply", "> quoted line\n");
    Caller caller;
    RunningChild child = startRelay({editor, "--restricted", scratch.path("reply")}, caller);
    ASSERT_TRUE(waitFor(caller, "quoted line")) << editor << ": " << caller.seen;
    // Typed at the top of the file, saved with ^S, and the editor left with ^X.
    type(caller, "typed by the caller\r");
    type(caller, "\x13");
    ASSERT_TRUE(waitFor(caller, "Wrote")) << editor << ": " << caller.seen;
    type(caller, "\x18");
    const ChildRun run = finish(child, caller);
    EXPECT_EQ(run.result, "exited") << editor << ": " << run.errors;
    EXPECT_EQ(scratch.read("reply"), "typed by the caller\n> quoted line\n") << editor;
  }
}

TEST(PtyRelay, WindowSizeAndEarlyKeysReachTheChildAndItsLastOutputTheCaller) {
  Caller caller;
  RunningChild child =
      startRelay({"sh", "-c", "stty size; read line; echo \"got:$line\""}, caller, "early\r");
  EXPECT_TRUE(waitFor(caller, "got:early")) << caller.seen;
  const ChildRun run = finish(child, caller);
  EXPECT_EQ(run.result, "exited") << run.errors;
  EXPECT_NE(caller.seen.find("24 80"), std::string::npos) << caller.seen;
}

TEST(PtyRelay, AChildsLastOutputReachesACallerWhoReadsLate) {
  // The caller takes nothing until the child has written more than the
  // channel holds and ended: its last bytes are still on the pseudo-terminal
  // while the relay is busy handing earlier ones to the caller.
  for (int round = 0; round < 5; ++round) {
    Caller caller;
    RunningChild child = startRelay({"sh", "-c", "seq 1 40000; echo last-line"}, caller);
    ::usleep(100 * 1000);
    EXPECT_TRUE(waitFor(caller, "last-line"))
        << "round " << round << ": " << caller.seen.size() << " bytes";
    const ChildRun run = finish(child, caller);
    EXPECT_EQ(run.result, "exited") << run.errors;
    EXPECT_NE(caller.seen.find("\r\n40000\r\n"), std::string::npos) << "round " << round;
  }
}

TEST(PtyRelay, TheChannelsCodingAppliesBothWays) {
  Caller caller;
  RunningChild child = startRelay({"sh", "-c", "read line; read more; echo \"got:$line,$more\""},
                                  caller, "a#b\r", true);
  type(caller, "c##d\r");
  EXPECT_TRUE(waitFor(caller, "Got:ab,cd")) << caller.seen;
  const ChildRun run = finish(child, caller);
  EXPECT_EQ(run.result, "exited") << run.errors;
  EXPECT_EQ(std::count(caller.seen.begin(), caller.seen.end(), '!'), 3) << caller.seen;
}

TEST(PtyRelay, HangUpOrSignalEndsTheChild) {
  // The last case ignores SIGTERM and is ended by SIGKILL after the grace time.
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    bool hangUp;  ///< the caller hangs up; otherwise the relaying process gets SIGTERM
    const char* end;
  } cases[] = {
      {"rnano, hang-up", {"rnano", "--restricted", "file"}, true, "hung up"},
      {"rnano, SIGTERM", {"rnano", "--restricted", "file"}, false, "signalled"},
      {"deaf child, hang-up",
       {"sh", "-c", "trap '' TERM HUP; echo ready; while :; do sleep 1; done"},
       true,
       "hung up"},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir scratch{"relay"};
    std::vector<std::string> argv = c.argv;
    if (argv.back() == "file") argv.back() = scratch.path("file");
    Caller caller;
    RunningChild child = startRelay(argv, caller);
    ASSERT_TRUE(waitFor(caller, argv[0] == "sh" ? "ready" : "file"))
        << c.name << ": " << caller.seen;
    if (c.hangUp) {
      ::shutdown(caller.fd, SHUT_RDWR);
    } else {
      ::kill(child.pid, SIGTERM);
    }
    const ChildRun run = finish(child, caller);
    EXPECT_EQ(run.result, c.end) << c.name << ": " << run.errors;
    EXPECT_FALSE(scratch.exists("file")) << c.name;
  }
}

TEST(PtyRelay, WaitForAChildOnTheCallersTerminalEndsItOnSigterm) {
  const ChildRun run = test_support::runInChild([] {
    installSignalHandlers();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("sleep", "sleep", "100", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::kill(::getpid(), SIGTERM);  // recorded, and noticed by the wait
    const ChildEnd end = waitForChildEnd(pid);
    return endName(end) + (::kill(pid, 0) != 0 ? ", child gone" : ", child alive");
  });
  EXPECT_EQ(run.result, "signalled, child gone");

  const ChildRun plain = test_support::runInChild([] {
    installSignalHandlers();
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(3);
    return endName(waitForChildEnd(pid));
  });
  EXPECT_EQ(plain.result, "exited");
}

}  // namespace
