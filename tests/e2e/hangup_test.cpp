// The caller hangs up, or the system stops the program, at every prompt and
// screen: the program ends by itself (129 for a hang-up of any kind, 128 +
// the signal for SIGTERM), used next to no processor time while it waited,
// and leaves every file whole; an article the pager showed stays read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "faults.h"
#include "scripted.h"

using namespace e2e;

namespace {

/// A place where the program waits, and the steps that bring it there.
struct WaitPoint {
  const char* name;
  std::vector<FaultStep> steps;
  std::string editor = "";  ///< the editor's shell commands
};

const FaultStep Read = {SelectionShown, "a "};

const std::vector<WaitPoint> WaitPoints = {
    {"selection screen", {{SelectionShown, ""}}},
    {"range prompt", {{SelectionShown, "a-"}, {"a-", ""}}},
    {"new-group prompt", {{SelectionShown, "G"}, {"New Group: ", ""}}},
    {"new-group prompt, name half typed",
     {{SelectionShown, "G"}, {"New Group: ", "comp"}, {"comp", ""}}},
    {"selection help page", {{SelectionShown, "?"}, {"press any key to return", ""}}},
    {"pager", {Read, {ArticleEnd, ""}}},
    {"pager help page", {Read, {ArticleEnd, "?"}, {"press any key to return", ""}}},
    {"file name prompt", {Read, {ArticleEnd, "w"}, {"file name: ", ""}}},
    {"kill prompt", {Read, {ArticleEnd, "k"}, {KillQuestion, ""}}},
    {"Reply-To prompt", {Read, {ArticleEnd, "r"}, {"Reply-To: ", ""}}},
    {"send, edit or quit question",
     {Read, {ArticleEnd, "r"}, {"Reply-To: ", "\r"}, {SendQuestion, ""}}},
    {"refused address notice",
     {Read, {ArticleEnd, "r"}, {"Reply-To: ", "-x\r"}, {"nothing sent - press any key ", ""}}},
    {"editor running",
     {Read, {ArticleEnd, "r"}, {"Reply-To: ", "\r"}, {"editor running", ""}},
     "echo editor running; sleep 2"},
};

/// How the wait is ended.
struct Ending {
  const char* name;
  bool door;   ///< the door program on pipes, or the console program on a pty
  int signal;  ///< sent to the program; 0 closes the line instead
  int code;    ///< the exit code that must follow
};

const Ending Endings[] = {
    {"door, caller's line closed", true, 0, 129},
    {"console, terminal closed", false, 0, 129},
    {"door, SIGHUP", true, SIGHUP, 129},
    {"console, SIGTERM", false, SIGTERM, 128 + SIGTERM},
};

}  // namespace

TEST(HangUp, AtEveryPromptTheProgramEndsByItselfAndKeepsFilesWhole) {
  struct Case {
    const WaitPoint* point;
    const Ending* ending;
    FaultRun run;
  };
  std::vector<Case> cases;
  for (const WaitPoint& point : WaitPoints) {
    for (const Ending& ending : Endings) {
      Case c{&point, &ending, {}};
      c.run.site = std::make_unique<Site>(faultSite(point.editor));
      c.run.how = faultLaunch(*c.run.site, ending.door);
      c.run.steps = point.steps;
      startRun(c.run);
      cases.push_back(std::move(c));
    }
  }
  // Every program is brought to its wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(runGuardMs());
  bool allThere = false;
  while (!allThere && std::chrono::steady_clock::now() < deadline) {
    allThere = true;
    for (Case& c : cases) {
      Program& p = *c.run.program;
      allThere = waitUntil(
                     p, [&] { return takeSteps(c.run) || p.exited; }, 2) &&
                 allThere;
    }
  }
  // All of them wait a second together, then lose their line or get the signal.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (Case& c : cases) {
    Program& p = *c.run.program;
    if (c.ending->signal != 0)
      kill(p.pid, c.ending->signal);
    else
      closeInput(p);
  }
  for (Case& c : cases) {
    Program& p = *c.run.program;
    const std::string where = std::string(c.point->name) + ", " + c.ending->name;
    EXPECT_EQ(c.run.next, c.run.steps.size()) << where << " never got there\n" << tail(p.output);
    EXPECT_EQ(waitExit(p, runGuardMs()), c.ending->code) << where << "\n" << tail(p.output);
    // A busy wait would have used about the whole second.
    EXPECT_LT(cpuMilliseconds(p), 500) << where;
    // Once the pager has shown the article, the join file holds its number,
    // as leaving the group would have written; before that, the old one.
    const bool shown =
        c.point->steps.front().waitFor == Read.waitFor && c.point->steps.front().keys == Read.keys;
    WholeFiles whole;
    whole.join = shown ? FaultGroup + " " + std::to_string(FaultArticle) + "\r\n" : OldJoin;
    EXPECT_EQ(filesProblem(*c.run.site, whole, {}), "") << where;
    EXPECT_EQ(c.run.site->joinText(), whole.join) << where;
  }
  std::printf("hang-up: %zu waiting places x %zu endings = %zu runs\n", WaitPoints.size(),
              std::size(Endings), cases.size());
}

namespace {

// A group whose scan writes far more progress than a line can hold: every
// article is killed, so none fills the table and each adds "<n>k " to the
// progress line.
Site floodingSite() {
  Site site = faultSite();
  for (int n = 1; n <= 4000; ++n) site.addSimpleArticle(FaultGroup, n, "spam");
  return site;
}

// Waits for the program to end without reading its output; false when it
// has not ended within the time.
bool endsUnread(const Program& p, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(p.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == p.pid)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

// The caller stops reading (a stalled line), so the program waits to write;
// then the line goes, or the system stops the program.
TEST(HangUp, WhileWaitingToWriteTheProgramEndsByItself) {
  Site site = floodingSite();
  for (const Ending& ending : Endings) {
    Launch how = faultLaunch(site, ending.door);
    how.outputPipeBytes = 4096;
    ignoreBrokenPipes();
    auto p = launch(how);
    // Nothing is read for a second: the program fills the line and waits.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (ending.signal != 0) {
      kill(p->pid, ending.signal);
    } else {
      closeInput(*p);
      if (p->outputFd >= 0) close(p->outputFd);  // a caller's socket goes both ways
      p->outputFd = -1;
    }
    // The line stays stalled: nothing is read until the program has ended.
    EXPECT_TRUE(endsUnread(*p, runGuardMs())) << ending.name << " did not end";
    EXPECT_EQ(waitExit(*p, runGuardMs()), ending.code) << ending.name;
    EXPECT_LT(cpuMilliseconds(*p), 500) << ending.name;
    EXPECT_EQ(filesProblem(site, WholeFiles{}, {}), "") << ending.name;
  }
}
