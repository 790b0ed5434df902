// The fault site, the runner of scripted runs that meet a fault at a marked
// step, and the check that what the program keeps on disk is whole.
#include "faults.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "scripted.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The directories the program writes in.
const char* const WrittenDirs[] = {"user/alice", "waffle/system", "spool/hub", "spool/outbox",
                                   "tmp"};

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void setFileSizeLimit(pid_t pid, long long bytes) {
  rlimit limit{};
  prlimit(pid, RLIMIT_FSIZE, nullptr, &limit);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  prlimit(pid, RLIMIT_FSIZE, &limit, nullptr);
}

// Waits busily: a sleep would round the short delays up to the timer's slack.
void spinFor(long micros) {
  const auto until = Clock::now() + std::chrono::microseconds(micros);
  while (Clock::now() < until) {
  }
}

// A job file's problem, when it is not the whole text of its job.
std::string jobFileProblem(const Site& site, const std::string& name, const WholeFiles& whole) {
  const std::size_t dot = name.find('.');
  const std::string stem = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  auto expected = whole.job.find(extension);
  if (expected == whole.job.end()) return "unexpected file spool/hub/" + name;
  if (site.read("spool/hub/" + name) != replacedAll(expected->second, "0041", stem))
    return "job file spool/hub/" + name + " is not whole:\n" + site.read("spool/hub/" + name);
  if (extension == "cmd" &&
      (!site.exists("spool/hub/" + stem + ".XQT") || !site.exists("spool/hub/" + stem + ".DAT")))
    return "command file " + name + " without its execute and data files";
  return "";
}

}  // namespace

Site faultSite(const std::string& editorBody) {
  Site site = makeSite();
  site.setJoin({FaultGroup + " 0"});
  site.write("user/alice/kill", OldKill);
  site.addArticle(
      FaultGroup, FaultArticle,
      {"From: Bob Jones <bob@far.example.com>", "Newsgroups: " + FaultGroup, "Subject: widgets",
       "Message-ID: <w1@far.example.com>", "Date: Mon, 5 Jun 1995 12:34:56 GMT"},
      "Widgets are round.\n\nA widget rolls along a level floor until it meets a wall.\n"
      "Two widgets side by side roll apart.\n\nSo are wheels.\n");
  writeScript(site, "bin/edit.sh", "for f; do last=\"$f\"; done\n" + editorBody + "\n");
  return site;
}

Launch faultLaunch(const Site& site, bool door) {
  Launch how;
  how.binary = door ? doorBinary() : localBinary();
  how.args = {"-u", "alice", "-f", "Alice_Smith", "-e", site.path("bin/edit.sh")};
  how.env = site.env();
  how.channel = door ? Channel::SerialPipe : Channel::Console;
  how.rows = door ? 24 : 25;
  how.cwd = site.root;
  return how;
}

void startRun(FaultRun& run) {
  ignoreBrokenPipes();
  run.program = launch(run.how);
}

bool takeSteps(FaultRun& run) {
  Program& p = *run.program;
  while (run.next < run.steps.size()) {
    const FaultStep& step = run.steps[run.next];
    const std::size_t at = p.output.find(step.waitFor, run.from);
    if (at == std::string::npos) return false;
    run.from = at + step.waitFor.size();
    if (run.next > 0 && run.steps[run.next - 1].fault) run.afterFault = Clock::now();
    ++run.next;
    if (step.fault && run.fault.fileSizeLimit >= 0)
      setFileSizeLimit(p.pid, run.fault.fileSizeLimit);
    if (step.fault && run.fault.change) run.fault.change();
    send(p, step.keys);
    if (step.fault) {
      run.faultSent = Clock::now();
      if (run.fault.killAfterMicros >= 0) {
        spinFor(run.fault.killAfterMicros);
        kill(p.pid, SIGKILL);
      }
    }
  }
  return true;
}

int runGuardMs() { return sanitizerBuild() ? 60000 : 20000; }

void runAll(int count, int atOnce, int guardMs, const std::function<FaultRun(int)>& make,
            const std::function<void(FaultRun&)>& done) {
  struct Active {
    FaultRun run;
    Clock::time_point deadline;
  };
  std::vector<std::unique_ptr<Active>> active;
  int started = 0;
  while (started < count || !active.empty()) {
    while (started < count && static_cast<int>(active.size()) < atOnce) {
      auto entry = std::make_unique<Active>(Active{make(started), Clock::now()});
      entry->run.index = started++;
      entry->deadline = Clock::now() + std::chrono::milliseconds(guardMs);
      startRun(entry->run);
      active.push_back(std::move(entry));
    }
    for (std::size_t i = 0; i < active.size();) {
      FaultRun& run = active[i]->run;
      Program& p = *run.program;
      waitUntil(
          p, [&] { return takeSteps(run) && p.exited; }, 2);
      if (!p.exited) {
        if (Clock::now() <= active[i]->deadline) {
          ++i;
          continue;
        }
        run.hung = true;
        kill(p.pid, SIGKILL);
      }
      run.ended = Clock::now();
      collectExit(p);  // collects what is still buffered
      takeSteps(run);
      done(run);
      active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

std::string filesProblem(const Site& site, const WholeFiles& whole, Leftovers allowed,
                         int* tempFiles) {
  const std::string join = site.joinText();
  if (join != OldJoin && join != whole.join) return "join file cut or wrong:\n" + join;
  const std::string kill = site.read("user/alice/kill");
  if (kill != OldKill && kill != whole.kill) return "kill file cut or wrong:\n" + kill;
  const std::string sequence = site.read("waffle/system/seqf");
  if (sequence != OldSequence && sequence != whole.sequence)
    return "sequence file cut or wrong: \"" + sequence + "\"";
  std::set<std::string> stems, commandStems;
  for (const auto& entry : fs::directory_iterator(site.path("spool/hub"))) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') continue;
    if (std::string problem = jobFileProblem(site, name, whole); !problem.empty()) return problem;
    stems.insert(name.substr(0, name.find('.')));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cmd") == 0)
      commandStems.insert(name.substr(0, name.size() - 4));
  }
  if (!allowed.orphanJobFiles && stems != commandStems)
    return "a job without its command file was left in spool/hub";
  for (const auto& entry : fs::directory_iterator(site.path("spool/outbox"))) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.' && site.read("spool/outbox/" + name) != whole.outboxCopy)
      return "outbox copy " + name + " is not whole:\n" + site.read("spool/outbox/" + name);
  }
  int temps = 0;
  for (const char* dir : WrittenDirs) {
    for (const auto& entry : fs::directory_iterator(site.path(dir))) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.') continue;
      // A temporary file is named "." + the file's name + "." + six characters.
      if (!allowed.tempFiles || name.size() < 9 || name[name.size() - 7] != '.')
        return std::string("file ") + dir + "/" + name + " left behind";
      ++temps;
    }
  }
  if (tempFiles != nullptr) *tempFiles = temps;
  return "";
}

WholeFiles wholeFilesOf(const Site& site) {
  WholeFiles whole;
  whole.join = site.joinText();
  whole.kill = site.read("user/alice/kill");
  whole.sequence = site.read("waffle/system/seqf");
  for (const char* extension : {"XQT", "DAT", "cmd"}) {
    const std::string name = std::string("spool/hub/0041.") + extension;
    if (site.exists(name)) whole.job[extension] = site.read(name);
  }
  for (const auto& entry : fs::directory_iterator(site.path("spool/outbox")))
    whole.outboxCopy = site.read("spool/outbox/" + entry.path().filename().string());
  return whole;
}

unsigned faultSeed() {
  if (const char* text = std::getenv("VANTREL_FAULT_SEED"))
    return static_cast<unsigned>(std::atol(text));
  return 1993;
}

void ignoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

std::string fileTooLargeLine(const std::string& dosPath) {
  return "input/output error " + std::to_string(EFBIG) + " (" + std::strerror(EFBIG) +
         ") while writing " + dosPath;
}

long cpuMilliseconds(const Program& program) {
  const rusage& u = program.usage;
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

}  // namespace e2e
