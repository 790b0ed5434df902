// Many callers on one news server: 64 door sessions (vantrel on pipes, as a
// door is handed a connection) started at once, every one a different user
// of one site, all reading the first screen of one group from one private
// INN (tests/support/inn_server.h). Every session must reach its first
// selection screen and end cleanly; the time of each from its own start to
// its status row is set against one session alone (timed as often, one at
// a time), and the private memory of each session is read at its first
// screen from /proc/PID/smaps_rollup (Private_Dirty and Private_Clean).
//
//   bench_callers [--sessions N] [--bursts N]
//
// Nothing here asserts a time: the figures are printed as a table; a session
// that fails ends the benchmark with its output.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "driver.h"
#include "site.h"
#include "support/inn_server.h"

using bench::fixed;
using bench::median;
using bench::nowMs;
using bench::percentile;

namespace {

constexpr const char* Group = "talk.politics.misc";
constexpr std::string_view StatusMarker = "through this group";
constexpr int TimeoutMs = 120000;

[[noreturn]] void fail(const std::string& message) { bench::fail("bench_callers", message); }

/// The private memory of a process, in KiB (-1 when unreadable): pages no
/// other process maps. A page of the program's file mapped by other sessions
/// too is shared, so one session alone counts its code as private.
struct PrivateMemory {
  long cleanKb = -1;  ///< Private_Clean: unmodified file pages
  long dirtyKb = -1;  ///< Private_Dirty: heap, stack, written data
};

PrivateMemory privateMemory(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  PrivateMemory memory;
  for (std::string line; std::getline(in, line);) {
    long* field = line.rfind("Private_Clean:", 0) == 0   ? &memory.cleanKb
                  : line.rfind("Private_Dirty:", 0) == 0 ? &memory.dirtyKb
                                                         : nullptr;
    if (field != nullptr) std::istringstream(line.substr(line.find(':') + 1)) >> *field;
  }
  return memory;
}

/// One session's launch and what it gave.
struct Session {
  std::unique_ptr<e2e::Program> program;
  double startMs = 0;
  double firstScreenMs = -1;  ///< from its start; -1 until its status row arrived
  PrivateMemory memory;       ///< at the first screen
};

e2e::Launch sessionLaunch(const e2e::Site& site, const std::string& user,
                          const std::string& address) {
  e2e::Launch how;
  how.binary = VANTREL_DOOR_BIN;
  how.args = {"-u", user, "-f", user + "_Caller"};
  how.env = site.env({"PATH=/usr/bin:/bin", "NNTPSERVER=" + address});
  how.channel = e2e::Channel::SerialPipe;
  how.rows = 24;
  how.render = false;
  return how;
}

/// Starts the sessions at once, waits for every first screen (reading the
/// memory of each as its screen arrives), then sends Q to all and checks
/// that every one ended with 0.
std::vector<Session> runBurst(const std::vector<e2e::Launch>& launches) {
  std::vector<Session> sessions(launches.size());
  for (std::size_t i = 0; i < launches.size(); ++i) {
    sessions[i].startMs = nowMs();
    sessions[i].program = e2e::launch(launches[i]);
  }
  const double deadline = nowMs() + TimeoutMs;
  for (std::size_t waiting = sessions.size(); waiting > 0;) {
    if (nowMs() > deadline) fail(std::to_string(waiting) + " sessions reached no first screen");
    std::vector<pollfd> fds;
    std::vector<Session*> of;
    for (Session& s : sessions) {
      if (s.firstScreenMs >= 0 || s.program->outputFd < 0) continue;
      fds.push_back({s.program->outputFd, POLLIN, 0});
      of.push_back(&s);
    }
    if (fds.empty()) break;
    ::poll(fds.data(), fds.size(), 100);
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      Session& s = *of[k];
      char buffer[65536];
      const ssize_t got = ::read(s.program->outputFd, buffer, sizeof buffer);
      if (got <= 0) {
        e2e::collectExit(*s.program, 1000);
        fail("a session ended before its first screen (" +
             std::to_string(e2e::exitCodeOf(*s.program)) + "); it wrote:\n" +
             s.program->output.substr(0, 2000) + "\nstandard error:\n" +
             e2e::stderrText(*s.program));
      }
      const std::size_t from = s.program->output.size() > 40 ? s.program->output.size() - 40 : 0;
      s.program->output.append(buffer, static_cast<std::size_t>(got));
      if (s.program->output.find(StatusMarker, from) == std::string::npos) continue;
      s.firstScreenMs = nowMs() - s.startMs;
      s.memory = privateMemory(s.program->pid);
      --waiting;
    }
  }
  for (Session& s : sessions) e2e::send(*s.program, "Q");
  for (Session& s : sessions) {
    const int code = e2e::collectExit(*s.program, TimeoutMs);
    e2e::exitCodeOf(*s.program);
    if (code != 0)
      fail("a session ended with " + std::to_string(code) + ":\n" +
           s.program->output.substr(0, 2000) + "\nstandard error:\n" + e2e::stderrText(*s.program));
  }
  return sessions;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 64, bursts = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sessions" && i + 1 < argc)
      count = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--bursts" && i + 1 < argc)
      bursts = std::max(1, std::atoi(argv[++i]));
    else
      fail("usage: bench_callers [--sessions N] [--bursts N]");
  }
  ::signal(SIGPIPE, SIG_IGN);
  test_support::InnSetup setup;
  setup.groups = {Group};
  std::unique_ptr<test_support::InnServer> inn = test_support::startInn(setup);
  if (!inn->notHere.empty()) fail("INN cannot run: " + inn->notHere);
  const std::vector<std::string> articles = test_support::usenet1993Articles(Group, 1000);
  if (articles.empty()) fail(std::string("no articles of ") + Group);
  test_support::feedInn(*inn, articles);
  if (::testing::Test::HasFailure()) fail("rnews failed");

  std::vector<e2e::SiteUser> users;
  for (int i = 1; i <= count; ++i)
    users.push_back(e2e::SiteUser{"caller" + std::to_string(i), "Caller " + std::to_string(i)});
  e2e::Site site = e2e::makeSite(users);
  site.write("waffle/system/usenet", "DEFAULT /dir=" + inn->dir + "/inn/spool/articles\r\n");
  std::vector<e2e::Launch> launches;
  for (const e2e::SiteUser& user : users) {
    site.setJoin({std::string(Group) + " 0"}, user.name);
    launches.push_back(sessionLaunch(site, user.name, test_support::innReaderAddress(*inn)));
  }

  const std::string loadStart = bench::loadAverage();
  // One session alone, as many times as the bursts hold sessions (in turn
  // over the users), after a warm-up run.
  runBurst({launches[0]});
  std::vector<double> aloneMs, aloneClean, aloneDirty;
  for (int i = 0; i < count * bursts; ++i) {
    const std::vector<Session> one = runBurst({launches[static_cast<std::size_t>(i % count)]});
    const Session& s = one[0];
    aloneMs.push_back(s.firstScreenMs);
    aloneClean.push_back(static_cast<double>(s.memory.cleanKb));
    aloneDirty.push_back(static_cast<double>(s.memory.dirtyKb));
  }
  std::fprintf(stderr, "one session alone: median %.1f ms\n", median(aloneMs));
  std::vector<double> togetherMs, togetherClean, togetherDirty, wallMs;
  for (int b = 0; b < bursts; ++b) {
    const double start = nowMs();
    std::vector<Session> sessions = runBurst(launches);
    double last = 0;
    for (const Session& s : sessions) {
      togetherMs.push_back(s.firstScreenMs);
      togetherClean.push_back(static_cast<double>(s.memory.cleanKb));
      togetherDirty.push_back(static_cast<double>(s.memory.dirtyKb));
      last = std::max(last, s.startMs + s.firstScreenMs - start);
    }
    wallMs.push_back(last);
    std::fprintf(stderr, "burst %d: all %d first screens within %.1f ms\n", b + 1, count, last);
  }
  const std::string loadEnd = bench::loadAverage();
  test_support::stopInn(*inn);

  std::printf("load average: %s at the start, %s at the end\n\n", loadStart.c_str(),
              loadEnd.c_str());
  std::printf(
      "| sessions | first screen, median | 95th percentile | last of a burst (median) | "
      "Private_Dirty per session | Private_Clean per session |\n"
      "|---|---:|---:|---:|---:|---:|\n");
  std::printf("| 1 alone (%zu runs) | %s ms | %s ms | | %s KiB | %s KiB |\n", aloneMs.size(),
              fixed(median(aloneMs), 1).c_str(), fixed(percentile(aloneMs, 95), 1).c_str(),
              fixed(median(aloneDirty), 0).c_str(), fixed(median(aloneClean), 0).c_str());
  std::printf(
      "| %d at once (%d bursts: all reached it, none failed) | %s ms | %s ms | %s ms | %s KiB | "
      "%s KiB |\n",
      count, bursts, fixed(median(togetherMs), 1).c_str(),
      fixed(percentile(togetherMs, 95), 1).c_str(), fixed(median(wallMs), 1).c_str(),
      fixed(median(togetherDirty), 0).c_str(), fixed(median(togetherClean), 0).c_str());
  return 0;
}
