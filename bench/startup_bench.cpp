// Whole-program benchmarks of vantrel and vantrel-local against the I/O floor.
//
// Each case is a scratch Waffle site in /tmp whose one joined group holds real
// 1993 articles (copied from the shared corpus, reused under new numbers when
// a case needs more). A run starts the program on its channel (a pipe pair
// for vantrel, as a door is handed a socket; a pseudo-terminal for
// vantrel-local), times it from just before the fork until the status row of
// the first selection screen ("through this group") arrives, then sends "Q".
// The floor program (only the directory listing, a sort of the new numbers,
// and an open, fstat and 2,048-byte read of each of the lowest new articles
// the table takes) is timed the same way to its one output line, on the same
// channel, alternating with vantrel run for run. The runs go round the
// cases (a round is one run of each program in every case), so that a
// disturbance of the shared machine is spread over the cases. Medians are
// reported.
//
// Memory comes from separate runs, stopped at their exit (ptrace) so that
// the peak resident size of the program's own address space can be read.
// The suite also counts the write calls and bytes of one selection page and
// one pager screen on each channel (the program run under strace, the writes
// counted between the reads of the keys that draw those screens).
//
//   bench_startup [--runs N] [--keep] [--news-only]
//
// The scratch sites, the runs and the private INN are the end-to-end tests'
// own (the vantrel_test_support library), the runs' output kept but not
// rendered.
//
// The news-server case: a private INN (tests/support/inn_server.h, as root)
// fed 600 articles of one 1993 group with rnews; each program's first screen
// of that group read over NNTP on loopback is timed against the same group
// read from INN's own tradspool folder, run for run alternately.
//
// Nothing here asserts a time: the figures are printed as a table.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"
#include "driver.h"
#include "site.h"
#include "support/inn_server.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

using e2e::Launch;
using e2e::Program;
using e2e::Site;

// ---- settings ----

/// The text of the status row that ends the timed part of a vantrel run.
constexpr std::string_view StatusMarker = "through this group";
/// The floor's one line.
constexpr std::string_view FloorMarker = "header bytes";
/// Longest wait for any one step of a run.
constexpr int StepTimeoutMs = 60000;

/// The group every case reads, and its directory under the news root.
constexpr const char* GroupName = "bench.spool";

/// Entries of the large directory, and of the small one it is compared with.
constexpr long LargeDirEntries = 100000;
constexpr long SmallDirEntries = 600;

struct Profile {
  const char* label;  ///< "vantrel" or "vantrel-local"
  std::string binary;
  bool pty;       ///< run on a pseudo-terminal (else on pipes)
  int tableSize;  ///< rows the profile's table keeps
  int rows;       ///< terminal rows
};

using bench::fixed;
using bench::median;
using bench::nowMs;

[[noreturn]] void fail(const std::string& message) { bench::fail("bench_startup", message); }

// ---- the corpus ----

/// Article files of the shared corpus, taken round-robin over its groups so
/// that a directory gets a mix of threads, as a real spool has.
std::vector<std::string> corpusArticles(const std::string& root) {
  std::vector<std::vector<std::string>> groups;
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.is_directory()) dirs.push_back(entry.path());
  std::sort(dirs.begin(), dirs.end());
  for (const auto& dir : dirs) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    if (!files.empty()) groups.push_back(std::move(files));
  }
  std::vector<std::string> articles;
  for (std::size_t i = 0;; ++i) {
    bool any = false;
    for (const auto& files : groups) {
      if (i < files.size()) {
        articles.push_back(files[i]);
        any = true;
      }
    }
    if (!any) break;
  }
  if (articles.empty()) fail("no articles under " + root);
  return articles;
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// ---- scratch sites ----

/// The directory of the bench group under the site's news root.
std::string groupDir(const Site& site) { return site.path(Site::groupPath(GroupName)); }

/// A scratch site (the tests' own, drive C: its root directory) whose user
/// alice has read the bench group up to lastRead.
Site makeBenchSite(long lastRead) {
  Site site = e2e::makeSite();
  if (std::getenv("VANTREL_KEEP_SITE") != nullptr)
    std::fprintf(stderr, "scratch site kept: %s\n", site.root.c_str());
  site.setJoin({std::string(GroupName) + " " + std::to_string(lastRead)});
  fs::create_directories(groupDir(site));
  return site;
}

/// Copies corpus articles into the group under the numbers first..last.
void addArticles(const Site& site, const std::vector<std::string>& corpus, long first, long last) {
  for (long n = first; n <= last; ++n) {
    const std::string& from = corpus[static_cast<std::size_t>(n - first) % corpus.size()];
    fs::copy_file(from, groupDir(site) + "/" + std::to_string(n),
                  fs::copy_options::overwrite_existing);
  }
}

/// Old entries first..last: hard links to one small article (a new copy of
/// it every 60,000 links, below the file system's limit of links per file).
void addOldEntries(const Site& site, long first, long last) {
  const std::string text =
      "From: old@example.org\nNewsgroups: bench.spool\nSubject: read long ago\n\nOld.\n";
  std::string old;
  for (long n = first; n <= last; ++n) {
    if ((n - first) % 60000 == 0) {
      old = site.path("old-article-" + std::to_string(n));
      site.write("old-article-" + std::to_string(n), text);
    }
    std::string link = groupDir(site) + "/" + std::to_string(n);
    if (::link(old.c_str(), link.c_str()) != 0 && errno != EEXIST)
      fail("cannot link " + link + ": " + std::strerror(errno));
  }
}

/// Memory of a process, in KiB.
struct Memory {
  long peakKb = 0;  ///< peak resident size (VmHWM): mapped code and data pages
  long anonKb = 0;  ///< resident private memory (RssAnon): heap, stack, tables
};

// ---- timed runs ----

struct Command {
  Launch launch;         ///< the program, its channel and its environment
  std::string marker;    ///< empty: time to the end of the output
  std::string quitKeys;  ///< sent once the marker has arrived
};

/// A command on a pseudo-terminal of rows x 80 (else on two pipes), its
/// output not rendered, for the emulator would be timed with it.
Command commandOn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  bool pty, int rows) {
  Command command;
  command.launch.binary = argv.front();
  command.launch.args.assign(argv.begin() + 1, argv.end());
  command.launch.env = env;
  command.launch.channel = pty ? e2e::Channel::Console : e2e::Channel::SerialPipe;
  command.launch.rows = rows;
  command.launch.render = false;
  return command;
}

struct Sample {
  double ms = 0;  ///< from just before the start to the marker (or the end)
  Memory memory;  ///< for a traced run
};

/// Ends the program (killed when it does not end in time); its exit code.
int finish(Program& program) {
  e2e::collectExit(program, StepTimeoutMs);
  return e2e::exitCodeOf(program);
}

/// One run: timed when untraced; a traced run gives the memory at the exit
/// instead (the stops at exec and exit make its time no measure).
Sample runOnce(const Command& command, bool traced) {
  Launch how = command.launch;
  how.memoryAtExit = traced;
  double start = nowMs();
  std::unique_ptr<Program> program = e2e::launch(how);
  bool found =
      command.marker.empty() || e2e::waitForOutput(*program, command.marker, StepTimeoutMs);
  double end = nowMs();
  if (!found) {
    ::kill(program->pid, SIGKILL);
    finish(*program);
    fail("no \"" + command.marker + "\" from " + how.binary + "; it wrote:\n" +
         program->output.substr(0, 2000) + "\nstandard error:\n" + e2e::stderrText(*program));
  }
  e2e::send(*program, command.quitKeys);
  int code = finish(*program);
  if (command.marker.empty()) end = nowMs();
  if (code != 0)
    fail(how.binary + " ended with " + std::to_string(code) + ":\n" +
         program->output.substr(0, 2000));
  return Sample{end - start, Memory{program->peakKb, program->privateKb}};
}

Sample timedRun(const Command& command) { return runOnce(command, false); }

/// The median memory of a few traced runs.
Memory memoryUse(const Command& command, int runs = 3) {
  std::vector<double> peaks, anon;
  for (int i = 0; i < runs; ++i) {
    Memory m = runOnce(command, true).memory;
    peaks.push_back(static_cast<double>(m.peakKb));
    anon.push_back(static_cast<double>(m.anonKb));
  }
  return Memory{static_cast<long>(median(peaks)), static_cast<long>(median(anon))};
}

/// A program's run on the site up to its first selection screen, then Q.
Command firstScreenCommand(const Profile& profile, const Site& site) {
  Command command = commandOn({profile.binary, "-u", "alice", "-f", "Alice_Smith"},
                              site.env({"PATH=/usr/bin:/bin"}), profile.pty, profile.rows);
  command.marker = std::string(StatusMarker);
  command.quitKeys = "Q";
  return command;
}

struct CaseResult {
  std::string name;
  std::string program;
  double vantrelMs = 0;
  double floorMs = 0;
  double roundRatio = 0;  ///< the median of each round's vantrel/floor
  Memory vantrelMemory;
  Memory floorMemory;
};

/// One case to time: vantrel's first screen and the floor on the same site.
struct CasePlan {
  std::string name;
  const Profile* profile = nullptr;
  Command vantrel;
  Command floor;
  std::vector<double> vantrelMs;  ///< one per round
  std::vector<double> floorMs;    ///< one per round
};

CasePlan planCase(const std::string& name, const Profile& profile, const Site& site, long lastRead,
                  const std::string& floorBinary) {
  CasePlan plan;
  plan.name = name;
  plan.profile = &profile;
  plan.vantrel = firstScreenCommand(profile, site);
  plan.floor = commandOn(
      {floorBinary, groupDir(site), std::to_string(lastRead), std::to_string(profile.tableSize)},
      {"PATH=/usr/bin:/bin"}, profile.pty, profile.rows);
  plan.floor.marker = std::string(FloorMarker);
  return plan;
}

/// Times every case runs times, vantrel and the floor alternately, after
/// one warm-up run of each (which also fills the page cache). The runs go
/// round the cases, one run of each program per case in a round, so that
/// a disturbance of the shared machine lasting some seconds touches every
/// case a little instead of one case's every run.
void runRounds(std::vector<CasePlan>& plans, int runs) {
  for (CasePlan& plan : plans) {
    timedRun(plan.vantrel);
    timedRun(plan.floor);
  }
  for (int i = 0; i < runs; ++i) {
    for (CasePlan& plan : plans) {
      plan.vantrelMs.push_back(timedRun(plan.vantrel).ms);
      plan.floorMs.push_back(timedRun(plan.floor).ms);
    }
  }
}

/// The median times of two commands run alternately, runs times each after
/// one warm-up run of each: the rounds of a single case.
std::pair<double, double> alternatingMedians(const Command& a, const Command& b, int runs) {
  std::vector<CasePlan> one(1);
  one[0].vantrel = a;
  one[0].floor = b;
  runRounds(one, runs);
  return {median(one[0].vantrelMs), median(one[0].floorMs)};
}

/// The medians of a timed case, and the memory of each program on it.
CaseResult resultOf(const CasePlan& plan) {
  CaseResult result;
  result.name = plan.name;
  result.program = plan.profile->label;
  result.vantrelMs = median(plan.vantrelMs);
  result.floorMs = median(plan.floorMs);
  // The runs of a round are neighbours in time, so their ratio leaves out
  // what the shared machine did to both; the floor's own median swings more.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < plan.vantrelMs.size(); ++i)
    ratios.push_back(plan.vantrelMs[i] / plan.floorMs[i]);
  result.roundRatio = median(ratios);
  result.vantrelMemory = memoryUse(plan.vantrel);
  result.floorMemory = memoryUse(plan.floor);
  std::fprintf(stderr, "  %-32s %-14s vantrel %8.2f ms   floor %8.2f ms\n", plan.name.c_str(),
               plan.profile->label, result.vantrelMs, result.floorMs);
  return result;
}

// ---- the news server ----

/// The group of the news-server case and the articles it is fed.
constexpr const char* NewsGroupName = "talk.politics.misc";
constexpr std::size_t NewsArticles = 600;

struct NewsCase {
  std::string program;
  double nntpMs = 0;   ///< the first screen read over NNTP
  double spoolMs = 0;  ///< the same read from INN's tradspool folder
};

/// Times each profile's first screen of the news group over NNTP and from
/// the spool; empty (with the reason on standard error) where INN cannot run.
std::vector<NewsCase> runNewsCases(const std::vector<const Profile*>& profiles, int runs) {
  std::vector<NewsCase> cases;
  const std::vector<std::string> articles =
      test_support::usenet1993Articles(NewsGroupName, NewsArticles);
  if (articles.empty()) {
    std::fprintf(stderr, "news server case left out: no articles of %s\n", NewsGroupName);
    return cases;
  }
  test_support::InnSetup setup;
  setup.groups = {NewsGroupName};
  std::unique_ptr<test_support::InnServer> inn = test_support::startInn(setup);
  if (!inn->notHere.empty()) {
    if (!inn->dir.empty()) fail("INN did not start");
    std::fprintf(stderr, "news server case left out: %s\n", inn->notHere.c_str());
    return cases;
  }
  std::fprintf(stderr, "INN started; feeding it %zu articles\n", articles.size());
  test_support::feedInn(*inn, articles);
  if (::testing::Test::HasFailure()) fail("rnews failed");

  Site site = makeBenchSite(0);
  site.write("waffle/system/usenet", "DEFAULT /dir=" + inn->dir + "/inn/spool/articles\r\n");
  site.setJoin({std::string(NewsGroupName) + " 0"});
  for (const Profile* profile : profiles) {
    const Command spool = firstScreenCommand(*profile, site);
    Command nntp = spool;
    nntp.launch.env.push_back("NNTPSERVER=" + test_support::innReaderAddress(*inn));
    const std::pair<double, double> medians = alternatingMedians(nntp, spool, runs);
    cases.push_back(NewsCase{profile->label, medians.first, medians.second});
    std::fprintf(stderr, "  %zu new over NNTP  %-14s nntp %8.2f ms   spool %8.2f ms\n",
                 articles.size(), profile->label, cases.back().nntpMs, cases.back().spoolMs);
  }
  return cases;
}

// ---- write calls per screen ----

struct ScreenWrites {
  int pageWrites = -1;
  long pageBytes = 0;
  int pagerWrites = -1;
  long pagerBytes = 0;
};

/// Runs the program under strace on its channel, draws a second selection
/// page (">"), selects its first line ("a") and opens it in the pager (" "),
/// and counts the writes to standard output between the reads of those keys.
ScreenWrites countScreenWrites(const Profile& profile, const Site& site,
                               const std::string& scratch) {
  std::string log = scratch + "/strace-" + profile.label + ".txt";
  const std::vector<std::string> argv = {"/usr/bin/strace",
                                         "-f",
                                         "-qq",
                                         "-e",
                                         "trace=read,write",
                                         "-e",
                                         "signal=none",
                                         "-s",
                                         "8",
                                         "-o",
                                         log,
                                         "--",
                                         profile.binary,
                                         "-u",
                                         "alice",
                                         "-f",
                                         "Alice_Smith"};
  std::unique_ptr<Program> program = e2e::launch(
      commandOn(argv, site.env({"PATH=/usr/bin:/bin"}), profile.pty, profile.rows).launch);
  auto step = [&](std::string_view keys, bool waitForPage) {
    std::size_t from = program->output.size();
    e2e::send(*program, keys);
    if (waitForPage) {
      if (!e2e::waitForOutput(*program, StatusMarker, StepTimeoutMs, from))
        fail("no selection page after \"" + std::string(keys) + "\"");
    } else {
      // Until the output has been quiet for half a second (or has ended).
      for (std::size_t before = 0; program->output.size() != before && program->outputFd >= 0;) {
        before = program->output.size();
        e2e::pump(*program, 500);
      }
    }
  };
  if (!e2e::waitForOutput(*program, StatusMarker, StepTimeoutMs))
    fail("no first selection page under strace");
  step(">", true);   // a whole selection page
  step("a", false);  // one line in reverse video
  step(" ", false);  // the pager's first screen
  step("n", false);  // leaves the article; the run then ends
  finish(*program);

  // Events in order: reads of keys from standard input, writes to standard output.
  std::ifstream in(log);
  std::vector<long> events;  // -1 for a key read, else the bytes of a write
  for (std::string line; std::getline(in, line);) {
    // "1234 write(1, "\33[2J"..., 1149) = 1149", padded before the "=".
    std::size_t equals = line.rfind(" = ");
    if (equals == std::string::npos) continue;
    long result = std::strtol(line.c_str() + equals + 3, nullptr, 10);
    if (line.find("read(0,") != std::string::npos && result > 0)
      events.push_back(-1);
    else if (line.find("write(1,") != std::string::npos && result > 0)
      events.push_back(result);
  }
  ScreenWrites counts;
  int keyReads = 0;
  for (long event : events) {
    if (event < 0) {
      ++keyReads;
      if (keyReads == 1) counts.pageWrites = 0;
      if (keyReads == 3) counts.pagerWrites = 0;
      continue;
    }
    if (keyReads == 1) {
      ++counts.pageWrites;
      counts.pageBytes += event;
    } else if (keyReads == 3) {
      ++counts.pagerWrites;
      counts.pagerBytes += event;
    }
  }
  if (keyReads < 3)
    fail("strace log " + log + " shows " + std::to_string(keyReads) + " key reads, not 4");
  return counts;
}

// ---- the report ----

std::string withThousands(long value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

}  // namespace

/// One line per news-server case: both times and their ratio.
void printNewsCases(const std::vector<NewsCase>& cases) {
  for (const NewsCase& n : cases)
    std::printf(
        "- %s, %zu new articles of %s: first screen over NNTP from INN on loopback %s ms, from "
        "INN's tradspool folder %s ms: %sx.\n",
        n.program.c_str(), NewsArticles, NewsGroupName, fixed(n.nntpMs, 2).c_str(),
        fixed(n.spoolMs, 2).c_str(), fixed(n.nntpMs / n.spoolMs, 2).c_str());
}

int main(int argc, char** argv) {
  int runs = 15;
  bool keep = false;
  bool newsOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--keep")
      keep = true;
    else if (arg == "--news-only")
      newsOnly = true;
    else
      fail("usage: bench_startup [--runs N] [--keep] [--news-only]");
  }
  ::signal(SIGPIPE, SIG_IGN);
  // The scratch sites remove themselves at the end, unless they are kept.
  if (keep) ::setenv("VANTREL_KEEP_SITE", "1", 1);
  const std::string sharedDir = VANTREL_SHARED_DIR "/usenet-1993";
  if (!fs::is_directory(sharedDir)) fail("the article corpus " + sharedDir + " is missing");
  Profile door{"vantrel", VANTREL_DOOR_BIN, false, 200, 24};
  Profile local{"vantrel-local", VANTREL_LOCAL_BIN, true, 600, 25};
  const std::string floorBinary = BENCH_FLOOR_BIN;
  const std::string emptyBinary = BENCH_EMPTY_BIN;
  const std::string emptyRuntimeBinary = BENCH_EMPTY_RUNTIME_BIN;

  char scratchTemplate[] = "/tmp/vantrel-bench-XXXXXX";
  if (::mkdtemp(scratchTemplate) == nullptr) fail("mkdtemp failed");
  const std::string scratch = scratchTemplate;
  if (newsOnly) {
    printNewsCases(runNewsCases({&door, &local}, runs));
    fs::remove_all(scratch);
    return 0;
  }
  std::fprintf(stderr, "building scratch sites\n");
  std::vector<std::string> corpus = corpusArticles(sharedDir);

  Site new1k = makeBenchSite(0);
  addArticles(new1k, corpus, 1, 1000);
  Site new10k = makeBenchSite(0);
  addArticles(new10k, corpus, 1, 10000);
  // One real group under its own numbers: sci.space, 1,000 articles.
  Site real = makeBenchSite(0);
  for (const auto& entry : fs::directory_iterator(sharedDir + "/sci.space"))
    fs::copy_file(entry.path(), groupDir(real) + "/" + entry.path().filename().string());
  struct LargeCase {
    const Profile* profile;
    Site large, small;
    long lastRead;
  };
  std::vector<LargeCase> large;
  for (const Profile* profile : {&door, &local}) {
    long fresh = profile->tableSize;
    long lastRead = LargeDirEntries - fresh;
    LargeCase c{profile, makeBenchSite(lastRead), makeBenchSite(lastRead), lastRead};
    addOldEntries(c.large, 1, lastRead);
    addArticles(c.large, corpus, lastRead + 1, LargeDirEntries);
    addOldEntries(c.small, LargeDirEntries - SmallDirEntries + 1, lastRead);
    addArticles(c.small, corpus, lastRead + 1, LargeDirEntries);
    large.push_back(std::move(c));
  }
  // Long articles for the screen counts: every one fills a pager screen.
  Site screens = makeBenchSite(0);
  {
    long n = 0;
    for (const std::string& path : corpus) {
      if (n == 30) break;
      std::string text = test_support::readHostFile(path);
      if (lineCount(text) < 60) continue;
      screens.write(Site::groupPath(GroupName) + "/" + std::to_string(++n), text);
    }
  }
  corpus.clear();
  corpus.shrink_to_fit();
  // The new files' data reaches the disk before any run is timed, so that no
  // case is read while the file system writes back what the others made.
  ::sync();

  std::fprintf(stderr,
               "timing (%d rounds over the cases, one run of each program per case a round, "
               "after one warm-up run)\n",
               runs);
  std::vector<CasePlan> plans;
  for (const Profile* profile : {&door, &local}) {
    plans.push_back(planCase("1,000 new", *profile, new1k, 0, floorBinary));
    plans.push_back(planCase("10,000 new", *profile, new10k, 0, floorBinary));
    plans.push_back(planCase("1,000 real (sci.space)", *profile, real, 0, floorBinary));
    for (const LargeCase& c : large) {
      if (c.profile != profile) continue;
      const std::string fresh = std::to_string(profile->tableSize);
      plans.push_back(planCase("100,000 entries, " + fresh + " new", *profile, c.large, c.lastRead,
                               floorBinary));
      plans.push_back(
          planCase("600 entries, " + fresh + " new", *profile, c.small, c.lastRead, floorBinary));
    }
  }
  runRounds(plans, runs);
  std::vector<CaseResult> results;
  for (const CasePlan& plan : plans) results.push_back(resultOf(plan));
  // The cost of an old entry: the 100,000-entry case against the 600-entry
  // one of the same program, which follows it.
  std::map<std::string, double> perOldEntryUs, floorPerOldEntryUs;
  const double oldEntries = static_cast<double>(LargeDirEntries - SmallDirEntries);
  for (std::size_t i = 0; i + 1 < results.size(); ++i) {
    const CaseResult& big = results[i];
    const CaseResult& small = results[i + 1];
    if (big.name.rfind("100,000 entries", 0) != 0) continue;
    perOldEntryUs[big.program] = (big.vantrelMs - small.vantrelMs) * 1000.0 / oldEntries;
    floorPerOldEntryUs[big.program] = (big.floorMs - small.floorMs) * 1000.0 / oldEntries;
  }

  std::fprintf(stderr, "the news server (%d runs of each per program)\n", runs);
  const std::vector<NewsCase> newsCases = runNewsCases({&door, &local}, runs);

  std::fprintf(stderr, "memory of an empty program\n");
  Memory emptyMemory = memoryUse(commandOn({emptyBinary}, {}, true, 24), 5);
  Memory emptyRuntimeMemory = memoryUse(commandOn({emptyRuntimeBinary}, {}, true, 24), 5);

  std::fprintf(stderr, "write calls per screen (under strace)\n");
  std::map<std::string, ScreenWrites> writes;
  writes["vantrel"] = countScreenWrites(door, screens, scratch);
  writes["vantrel-local"] = countScreenWrites(local, screens, scratch);

  // The table, in Markdown so that it can go into docs/performance.md as it is.
  auto memoryText = [](const Memory& m) {
    return withThousands(m.peakKb) + " KiB (" + withThousands(m.anonKb) + " KiB)";
  };
  auto ratio = [](double a, double b) { return fixed(a / b, 2) + "x"; };
  std::printf(
      "| case | program | vantrel median | floor median | ratio | same-round ratio | "
      "peak memory (private) | write calls: page / pager |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---|\n");
  for (const CaseResult& r : results) {
    const ScreenWrites& w = writes[r.program];
    std::printf("| %s | %s | %s ms | %s ms | %s | %sx | %s | %d / %d |\n", r.name.c_str(),
                r.program.c_str(), fixed(r.vantrelMs, 2).c_str(), fixed(r.floorMs, 2).c_str(),
                ratio(r.vantrelMs, r.floorMs).c_str(), fixed(r.roundRatio, 2).c_str(),
                memoryText(r.vantrelMemory).c_str(), w.pageWrites, w.pagerWrites);
  }
  std::printf("| the floor program | | | | | | %s | |\n",
              memoryText(results.front().floorMemory).c_str());
  std::printf("| empty program, linked as vantrel | | | | | | %s | |\n",
              memoryText(emptyMemory).c_str());
  std::printf("| empty program, shared C++ runtime loaded | | | | | | %s | |\n",
              memoryText(emptyRuntimeMemory).c_str());
  std::printf("\n");
  for (const Profile* profile : {&door, &local}) {
    const ScreenWrites& w = writes[profile->label];
    std::printf(
        "- %s on %s: one selection page %d write call(s), %ld bytes; one pager screen %d write "
        "call(s), "
        "%ld bytes.\n",
        profile->label, profile->pty ? "a pseudo-terminal" : "pipes", w.pageWrites, w.pageBytes,
        w.pagerWrites, w.pagerBytes);
  }
  for (const Profile* profile : {&door, &local}) {
    double v = perOldEntryUs[profile->label], f = floorPerOldEntryUs[profile->label];
    std::printf(
        "- %s, 100,000 entries against 600: %s µs per old entry; the floor's directory listing %s "
        "µs; "
        "beyond the listing %s µs.\n",
        profile->label, fixed(v, 3).c_str(), fixed(f, 3).c_str(), fixed(v - f, 3).c_str());
  }
  Memory rows600;
  for (const CaseResult& r : results)
    if (r.program == "vantrel-local" && r.name == "1,000 new") rows600 = r.vantrelMemory;
  std::printf(
      "- Memory, vantrel-local with 600 rows against the empty program linked as vantrel: peak "
      "%s, private %s; against the empty program with the shared C++ runtime loaded: peak %s, "
      "private %s.\n",
      ratio(static_cast<double>(rows600.peakKb), static_cast<double>(emptyMemory.peakKb)).c_str(),
      ratio(static_cast<double>(rows600.anonKb), static_cast<double>(emptyMemory.anonKb)).c_str(),
      ratio(static_cast<double>(rows600.peakKb), static_cast<double>(emptyRuntimeMemory.peakKb))
          .c_str(),
      ratio(static_cast<double>(rows600.anonKb), static_cast<double>(emptyRuntimeMemory.anonKb))
          .c_str());

  printNewsCases(newsCases);

  if (!keep)
    fs::remove_all(scratch);
  else
    std::fprintf(stderr, "strace logs kept in %s\n", scratch.c_str());
  return 0;
}
