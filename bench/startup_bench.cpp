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
// The news-server case: a private INN (tests/support/inn_server.sh, as root)
// fed 600 articles of one 1993 group with rnews; each program's first screen
// of that group read over NNTP on loopback is timed against the same group
// read from INN's own tradspool folder, run for run alternately.
//
// Nothing here asserts a time: the figures are printed as a table.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- settings ----

/// The text of the status row that ends the timed part of a vantrel run.
constexpr std::string_view StatusMarker = "through this group";
/// The floor's one line.
constexpr std::string_view FloorMarker = "header bytes";
/// Longest wait for any one step of a run.
constexpr int StepTimeoutMs = 60000;

/// The group every case reads, and its directory under the news root.
constexpr const char* GroupName = "bench.spool";
constexpr const char* GroupDir = "news/bench/spool";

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

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "bench_startup: %s\n", message.c_str());
  std::exit(1);
}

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

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) fail("cannot write " + path);
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// ---- scratch sites ----

/// A scratch Waffle installation: drive C: is its root directory.
struct Site {
  std::string root;
  std::string groupDir() const { return root + "/" + GroupDir; }
};

Site makeSite(const std::string& parent, const std::string& name, long lastRead) {
  Site site;
  site.root = parent + "/" + name;
  fs::create_directories(site.root);
  writeFile(site.root + "/waffle/system/static",
            "spool: c:\\spool\r\n"
            "temporary: c:\\tmp\r\n"
            "user: c:\\user\r\n"
            "waffle: c:\\waffle\r\n"
            "uucpname: bench\r\n"
            "node: bench.example.org\r\n"
            "smarthost: hub\r\n"
            "organ: Benchmark Site\r\n"
            "forums: usenet\r\n");
  std::string password(256, '\0');
  std::string record = "alice\nx\n\n\n\nAlice Smith\n";
  record.resize(256, '\0');
  writeFile(site.root + "/waffle/admin/password", password + record);
  writeFile(site.root + "/waffle/system/usenet", "DEFAULT /dir=c:\\news\r\n");
  writeFile(site.root + "/waffle/system/seqf", "0041\r\n");
  writeFile(site.root + "/user/alice/join",
            std::string(GroupName) + " " + std::to_string(lastRead) + "\r\n");
  for (const char* dir : {"spool/hub", "spool/outbox", "tmp", GroupDir})
    fs::create_directories(site.root + "/" + dir);
  return site;
}

/// Copies corpus articles into the group under the numbers first..last.
void addArticles(const Site& site, const std::vector<std::string>& corpus, long first, long last) {
  for (long n = first; n <= last; ++n) {
    const std::string& from = corpus[static_cast<std::size_t>(n - first) % corpus.size()];
    fs::copy_file(from, site.groupDir() + "/" + std::to_string(n),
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
      old = site.root + "/old-article-" + std::to_string(n);
      writeFile(old, text);
    }
    std::string link = site.groupDir() + "/" + std::to_string(n);
    if (::link(old.c_str(), link.c_str()) != 0 && errno != EEXIST)
      fail("cannot link " + link + ": " + std::strerror(errno));
  }
}

std::vector<std::string> siteEnv(const Site& site) {
  return {"WAFFLE=c:\\waffle\\system\\static", "VANTREL_DRIVE_C=" + site.root, "TZ=UTC0",
          "HOME=" + site.root, "PATH=/usr/bin:/bin"};
}

// ---- running a child ----

struct Child {
  pid_t pid = -1;
  int fd = -1;          ///< output comes from here (and keys go here on a pty)
  int keysFd = -1;      ///< keys go here
  bool traced = false;  ///< stopped at its exit so that its peak can be read
};

/// Starts argv with env on a pseudo-terminal of rows x 80 or on two pipes;
/// standard error goes to stderrPath. A traced child stops at its exit (see
/// finish), and runs untraced otherwise: no system call is intercepted.
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool pty,
            int rows, const std::string& stderrPath, bool traced = false) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int errFd = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errFd < 0) fail("cannot open " + stderrPath);

  Child child;
  if (pty) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) fail("openpty failed");
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    child.pid = ::fork();
    if (child.pid == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(errFd, 2);
      if (slave > 2) ::close(slave);
      if (traced) ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      ::execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    ::close(slave);
    child.fd = child.keysFd = master;
  } else {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) fail("pipe failed");
    child.pid = ::fork();
    if (child.pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(errFd, 2);
      if (traced) ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      ::execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    child.fd = out[0];
    child.keysFd = in[1];
  }
  ::close(errFd);
  if (child.pid < 0) fail("fork failed");
  child.traced = traced;
  if (traced) {
    // The child stops once its exec is done; from then on it stops only at
    // its exit.
    int status = 0;
    if (::waitpid(child.pid, &status, 0) != child.pid || !WIFSTOPPED(status))
      fail("traced child did not stop");
    ::ptrace(PTRACE_SETOPTIONS, child.pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    ::ptrace(PTRACE_CONT, child.pid, nullptr, nullptr);
  }
  return child;
}

/// Reads what is there within timeoutMs; false at the end of the output.
bool readSome(Child& child, std::string& output, int timeoutMs) {
  pollfd p{child.fd, POLLIN, 0};
  int ready = ::poll(&p, 1, timeoutMs);
  if (ready <= 0) return true;
  char buffer[65536];
  ssize_t n = ::read(child.fd, buffer, sizeof buffer);
  if (n > 0) {
    output.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && errno == EINTR;  // EIO on a pty whose slave closed, 0 on a pipe
}

/// Reads until marker appears after position from; false on timeout or end.
bool readUntil(Child& child, std::string& output, std::string_view marker, std::size_t from = 0) {
  double limit = nowMs() + StepTimeoutMs;
  std::size_t searched = from;
  for (;;) {
    std::size_t hit = output.find(marker, searched);
    if (hit != std::string::npos) return true;
    if (output.size() > marker.size()) searched = std::max(searched, output.size() - marker.size());
    if (nowMs() > limit) return false;
    if (!readSome(child, output, 100)) return output.find(marker, searched) != std::string::npos;
  }
}

/// Reads until the output has been quiet for quietMs (or has ended).
void readUntilQuiet(Child& child, std::string& output, int quietMs) {
  double limit = nowMs() + StepTimeoutMs;
  for (;;) {
    std::size_t before = output.size();
    if (!readSome(child, output, quietMs) || output.size() == before || nowMs() > limit) return;
  }
}

void sendKeys(const Child& child, std::string_view keys) {
  if (keys.empty()) return;
  if (::write(child.keysFd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    fail("cannot send keys");
}

/// Memory of a process, in KiB.
struct Memory {
  long peakKb = 0;  ///< peak resident size (VmHWM): mapped code and data pages
  long anonKb = 0;  ///< resident private memory (RssAnon): heap, stack, tables
};

struct Ended {
  int code = -1;
  Memory memory;  ///< at the exit of a traced child, else zero
};

/// The memory of a process as /proc shows it. VmHWM belongs to the process's
/// own address space since its exec: unlike the ru_maxrss of a child, it
/// does not include the pages the child shared with this runner before the
/// exec.
Memory memoryOf(pid_t pid) {
  Memory memory;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 6, "VmHWM:") == 0)
      memory.peakKb = std::strtol(line.c_str() + 6, nullptr, 10);
    if (line.compare(0, 8, "RssAnon:") == 0)
      memory.anonKb = std::strtol(line.c_str() + 8, nullptr, 10);
  }
  return memory;
}

/// Reads what is left without waiting.
void drain(Child& child, std::string& output) {
  for (;;) {
    pollfd p{child.fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !readSome(child, output, 0)) return;
  }
}

/// Reads the rest of the output, waits for the child and closes its channel.
/// A child that does not end in time is killed. A traced child is stopped at
/// its exit, before its memory is released, and its peak is read then.
Ended finish(Child& child, std::string& output) {
  double limit = nowMs() + StepTimeoutMs;
  Ended ended;
  int status = 0;
  bool reaped = false;
  for (;;) {
    bool open = readSome(child, output, child.traced ? 5 : 100);
    if (child.traced) {
      pid_t got = ::waitpid(child.pid, &status, WNOHANG);
      if (got == child.pid && WIFSTOPPED(status)) {
        long signal = WSTOPSIG(status);
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
          ended.memory = memoryOf(child.pid);
          signal = 0;
        }
        ::ptrace(PTRACE_CONT, child.pid, nullptr, reinterpret_cast<void*>(signal));
        continue;
      }
      if (got == child.pid) {
        reaped = true;
        drain(child, output);
        break;
      }
    } else if (!open) {
      break;
    }
    if (nowMs() > limit) {
      ::kill(child.pid, SIGKILL);
      break;
    }
  }
  if (!reaped) ::waitpid(child.pid, &status, 0);
  ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(child.fd);
  if (child.keysFd != child.fd) ::close(child.keysFd);
  return ended;
}

// ---- timed runs ----

struct Command {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  bool pty = false;
  int rows = 24;
  std::string marker;    ///< empty: time to the end of the output
  std::string quitKeys;  ///< sent once the marker has arrived
};

struct Sample {
  double ms = 0;  ///< from just before the fork to the marker (or the end)
  Memory memory;  ///< for a traced run
};

/// One run: timed when untraced; a traced run gives the peak memory instead
/// (the stops at exec and exit make its time no measure).
Sample runOnce(const Command& command, const std::string& stderrPath, bool traced) {
  std::string output;
  double start = nowMs();
  Child child = spawn(command.argv, command.env, command.pty, command.rows, stderrPath, traced);
  bool found = command.marker.empty() ? true : readUntil(child, output, command.marker);
  double end = nowMs();
  if (!found) {
    ::kill(child.pid, SIGKILL);
    finish(child, output);
    fail("no \"" + command.marker + "\" from " + command.argv[0] + "; it wrote:\n" +
         output.substr(0, 2000) + "\nstandard error:\n" + readFile(stderrPath));
  }
  sendKeys(child, command.quitKeys);
  Ended ended = finish(child, output);
  if (command.marker.empty()) end = nowMs();
  if (ended.code != 0)
    fail(command.argv[0] + " ended with " + std::to_string(ended.code) + ":\n" +
         output.substr(0, 2000));
  return Sample{end - start, ended.memory};
}

Sample timedRun(const Command& command, const std::string& stderrPath) {
  return runOnce(command, stderrPath, false);
}

/// The median memory of a few traced runs.
Memory memoryUse(const Command& command, const std::string& stderrPath, int runs = 3) {
  std::vector<double> peaks, anon;
  for (int i = 0; i < runs; ++i) {
    Memory m = runOnce(command, stderrPath, true).memory;
    peaks.push_back(static_cast<double>(m.peakKb));
    anon.push_back(static_cast<double>(m.anonKb));
  }
  return Memory{static_cast<long>(median(peaks)), static_cast<long>(median(anon))};
}

/// A program's run on the site up to its first selection screen, then Q.
Command firstScreenCommand(const Profile& profile, const Site& site) {
  Command command;
  command.argv = {profile.binary, "-u", "alice", "-f", "Alice_Smith"};
  command.env = siteEnv(site);
  command.pty = profile.pty;
  command.rows = profile.rows;
  command.marker = std::string(StatusMarker);
  command.quitKeys = "Q";
  return command;
}

struct CaseResult {
  std::string name;
  std::string program;
  double vantrelMs = 0;
  double floorMs = 0;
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
  plan.floor.argv = {floorBinary, site.groupDir(), std::to_string(lastRead),
                     std::to_string(profile.tableSize)};
  plan.floor.env = {"PATH=/usr/bin:/bin"};
  plan.floor.pty = profile.pty;
  plan.floor.rows = profile.rows;
  plan.floor.marker = std::string(FloorMarker);
  return plan;
}

/// Times every case runs times, vantrel and the floor alternately, after
/// one warm-up run of each (which also fills the page cache). The runs go
/// round the cases, one run of each program per case in a round, so that
/// a disturbance of the shared machine lasting some seconds touches every
/// case a little instead of one case's every run.
void runRounds(std::vector<CasePlan>& plans, int runs, const std::string& stderrPath) {
  for (CasePlan& plan : plans) {
    timedRun(plan.vantrel, stderrPath);
    timedRun(plan.floor, stderrPath);
  }
  for (int i = 0; i < runs; ++i) {
    for (CasePlan& plan : plans) {
      plan.vantrelMs.push_back(timedRun(plan.vantrel, stderrPath).ms);
      plan.floorMs.push_back(timedRun(plan.floor, stderrPath).ms);
    }
  }
}

/// The median times of two commands run alternately, runs times each after
/// one warm-up run of each: the rounds of a single case.
std::pair<double, double> alternatingMedians(const Command& a, const Command& b, int runs,
                                             const std::string& stderrPath) {
  std::vector<CasePlan> one(1);
  one[0].vantrel = a;
  one[0].floor = b;
  runRounds(one, runs, stderrPath);
  return {median(one[0].vantrelMs), median(one[0].floorMs)};
}

/// The medians of a timed case, and the memory of each program on it.
CaseResult resultOf(const CasePlan& plan, const std::string& stderrPath) {
  CaseResult result;
  result.name = plan.name;
  result.program = plan.profile->label;
  result.vantrelMs = median(plan.vantrelMs);
  result.floorMs = median(plan.floorMs);
  result.vantrelMemory = memoryUse(plan.vantrel, stderrPath);
  result.floorMemory = memoryUse(plan.floor, stderrPath);
  std::fprintf(stderr, "  %-32s %-14s vantrel %8.2f ms   floor %8.2f ms\n", plan.name.c_str(),
               plan.profile->label, result.vantrelMs, result.floorMs);
  return result;
}

// ---- the news server ----

/// The group of the news-server case and the articles it is fed.
constexpr const char* NewsGroupName = "talk.politics.misc";
constexpr std::size_t NewsArticles = 600;

/// A free loopback port now.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    fail("no free loopback port");
  ::close(fd);
  return ntohs(address.sin_port);
}

/// Runs the tests' INN script with the words; true when it succeeded.
bool innScript(const std::string& words, const std::string& logPath) {
  const std::string command =
      std::string(VANTREL_SOURCE_DIR) + "/tests/support/inn_server.sh " + words + " >>" + logPath + " 2>&1";
  return std::system(command.c_str()) == 0;
}

struct NewsCase {
  std::string program;
  double nntpMs = 0;   ///< the first screen read over NNTP
  double spoolMs = 0;  ///< the same read from INN's tradspool folder
};

/// Times each profile's first screen of the news group over NNTP and from
/// the spool; empty (with the reason on standard error) where INN cannot run.
std::vector<NewsCase> runNewsCases(const std::vector<const Profile*>& profiles, int runs,
                                   const std::string& scratch, const std::string& corpusRoot) {
  std::vector<NewsCase> cases;
  const std::string log = scratch + "/inn.log";
  if (!innScript("check", log)) {
    std::fprintf(stderr, "news server case left out: %s\n", readFile(log).c_str());
    return cases;
  }
  std::vector<std::pair<long, std::string>> numbered;
  for (const auto& entry : fs::directory_iterator(corpusRoot + "/" + NewsGroupName))
    numbered.emplace_back(std::stol(entry.path().filename().string()), entry.path().string());
  std::sort(numbered.begin(), numbered.end());
  if (numbered.size() > NewsArticles) numbered.resize(NewsArticles);
  const std::string innDir = scratch + "/inn";
  fs::create_directories(innDir);
  fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const int feedPort = freePort();
  const int readerPort = freePort();
  std::fprintf(stderr, "starting INN and feeding it %zu articles\n", numbered.size());
  if (!innScript("start " + innDir + "/server " + std::to_string(feedPort) + " " +
                     std::to_string(readerPort) + " " + NewsGroupName,
                 log))
    fail("INN did not start: " + readFile(log));
  std::string files;
  for (const auto& article : numbered) files += " " + article.second;
  if (!innScript("feed " + innDir + "/server" + files, log)) fail("rnews failed: " + readFile(log));

  Site site = makeSite(scratch, "news", 0);
  writeFile(site.root + "/waffle/system/usenet", "DEFAULT /dir=" + innDir + "/server/spool/articles\r\n");
  writeFile(site.root + "/user/alice/join", std::string(NewsGroupName) + " 0\r\n");
  const std::string errPath = scratch + "/stderr.txt";
  for (const Profile* profile : profiles) {
    const Command spool = firstScreenCommand(*profile, site);
    Command nntp = spool;
    nntp.env.push_back("NNTPSERVER=127.0.0.1:" + std::to_string(readerPort));
    const std::pair<double, double> medians = alternatingMedians(nntp, spool, runs, errPath);
    cases.push_back(NewsCase{profile->label, medians.first, medians.second});
    std::fprintf(stderr, "  %zu new over NNTP  %-14s nntp %8.2f ms   spool %8.2f ms\n", numbered.size(),
                 profile->label, cases.back().nntpMs, cases.back().spoolMs);
  }
  innScript("stop " + innDir + "/server", log);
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
  Command command;
  command.argv = {"/usr/bin/strace",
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
  command.env = siteEnv(site);
  Child child =
      spawn(command.argv, command.env, profile.pty, profile.rows, scratch + "/stderr-strace.txt");
  std::string output;
  auto step = [&](std::string_view keys, bool waitForPage) {
    std::size_t from = output.size();
    sendKeys(child, keys);
    if (waitForPage) {
      if (!readUntil(child, output, StatusMarker, from))
        fail("no selection page after \"" + std::string(keys) + "\"");
    } else {
      readUntilQuiet(child, output, 500);
    }
  };
  if (!readUntil(child, output, StatusMarker)) fail("no first selection page under strace");
  step(">", true);   // a whole selection page
  step("a", false);  // one line in reverse video
  step(" ", false);  // the pager's first screen
  step("n", false);  // leaves the article; the run then ends
  finish(child, output);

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

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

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
    printNewsCases(runNewsCases({&door, &local}, runs, scratch, sharedDir));
    fs::remove_all(scratch);
    return 0;
  }
  std::fprintf(stderr, "building scratch sites in %s\n", scratch.c_str());
  std::vector<std::string> corpus = corpusArticles(sharedDir);

  Site new1k = makeSite(scratch, "new1k", 0);
  addArticles(new1k, corpus, 1, 1000);
  Site new10k = makeSite(scratch, "new10k", 0);
  addArticles(new10k, corpus, 1, 10000);
  // One real group under its own numbers: sci.space, 1,000 articles.
  Site real = makeSite(scratch, "real", 0);
  for (const auto& entry : fs::directory_iterator(sharedDir + "/sci.space"))
    fs::copy_file(entry.path(), real.groupDir() + "/" + entry.path().filename().string());
  struct LargeCase {
    const Profile* profile;
    Site large, small;
    long lastRead;
  };
  std::vector<LargeCase> large;
  for (const Profile* profile : {&door, &local}) {
    long fresh = profile->tableSize;
    long lastRead = LargeDirEntries - fresh;
    std::string tag = profile == &door ? "door" : "local";
    LargeCase c{profile, makeSite(scratch, "large-" + tag, lastRead),
                makeSite(scratch, "small-" + tag, lastRead), lastRead};
    addOldEntries(c.large, 1, lastRead);
    addArticles(c.large, corpus, lastRead + 1, LargeDirEntries);
    addOldEntries(c.small, LargeDirEntries - SmallDirEntries + 1, lastRead);
    addArticles(c.small, corpus, lastRead + 1, LargeDirEntries);
    large.push_back(std::move(c));
  }
  // Long articles for the screen counts: every one fills a pager screen.
  Site screens = makeSite(scratch, "screens", 0);
  {
    long n = 0;
    for (const std::string& path : corpus) {
      if (n == 30) break;
      std::string text = readFile(path);
      if (lineCount(text) < 60) continue;
      writeFile(screens.groupDir() + "/" + std::to_string(++n), text);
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
      plans.push_back(
          planCase("100,000 entries, " + fresh + " new", *profile, c.large, c.lastRead, floorBinary));
      plans.push_back(
          planCase("600 entries, " + fresh + " new", *profile, c.small, c.lastRead, floorBinary));
    }
  }
  const std::string errPath = scratch + "/stderr.txt";
  runRounds(plans, runs, errPath);
  std::vector<CaseResult> results;
  for (const CasePlan& plan : plans) results.push_back(resultOf(plan, errPath));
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
  const std::vector<NewsCase> newsCases = runNewsCases({&door, &local}, runs, scratch, sharedDir);

  std::fprintf(stderr, "memory of an empty program\n");
  Command empty;
  empty.argv = {emptyBinary};
  empty.pty = true;
  Memory emptyMemory = memoryUse(empty, scratch + "/stderr.txt", 5);
  empty.argv = {emptyRuntimeBinary};
  Memory emptyRuntimeMemory = memoryUse(empty, scratch + "/stderr.txt", 5);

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
      "| case | program | vantrel median | floor median | ratio | peak memory (private) | "
      "write calls: page / pager |\n");
  std::printf("|---|---|---:|---:|---:|---:|---|\n");
  for (const CaseResult& r : results) {
    const ScreenWrites& w = writes[r.program];
    std::printf("| %s | %s | %s ms | %s ms | %s | %s | %d / %d |\n", r.name.c_str(),
                r.program.c_str(), fixed(r.vantrelMs, 2).c_str(), fixed(r.floorMs, 2).c_str(),
                ratio(r.vantrelMs, r.floorMs).c_str(), memoryText(r.vantrelMemory).c_str(),
                w.pageWrites, w.pagerWrites);
  }
  std::printf("| the floor program | | | | | %s | |\n",
              memoryText(results.front().floorMemory).c_str());
  std::printf("| empty program, linked as vantrel | | | | | %s | |\n",
              memoryText(emptyMemory).c_str());
  std::printf("| empty program, shared C++ runtime loaded | | | | | %s | |\n",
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
    std::fprintf(stderr, "scratch sites kept in %s\n", scratch.c_str());
  return 0;
}
