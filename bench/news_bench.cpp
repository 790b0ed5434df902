// The first screen of a group on a news server: vantrel (the door, on
// pipes) and vantrel-local (the console, on a pseudo-terminal) against the
// NNTP floor (bench/nntp_floor.cpp) and two other newsreaders, tin and slrn,
// all reading one private INN (tests/support/inn_server.h) on loopback and
// through the delay proxy (bench/delay_proxy.cpp, 25 ms each way).
//
// Cases: talk.politics.misc and sci.space (1,000 real 1993 articles each)
// and bench.ten-thousand (10,000 of the corpus's articles under new
// Message-IDs), every one unread. A round runs every reader once in every
// case, the readers' order turned by one each round; the figures are the
// medians over the rounds, and the medians of each round's ratio of a
// program to its floor (the door's 200 heads, the console's 600).
//
// vantrel is timed from the fork to the status row of its first selection
// screen, the floor to its one line. tin and slrn are timed from the fork to
// their first screen of the group: each starts quickly (tin -Q -X: no new
// groups, no descriptions, nothing saved; slrn -n -k: no new groups, no
// score file), shows its group list with the one subscribed group, is sent
// Enter at once, and is stopped when its article list's last row (its help
// line) has arrived. The Enter is part of the time, as the wait for the
// group list is: it is what a caller of either does to reach the articles.
//
//   bench_news [--runs N] [--delay-ms MS]
//
// Nothing here asserts a time: the figures are printed as a table.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench_util.h"
#include "driver.h"
#include "site.h"
#include "support/inn_server.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using bench::fixed;
using bench::median;
using bench::nowMs;

namespace {

constexpr int StepTimeoutMs = 60000;
constexpr const char* BigGroup = "bench.ten-thousand";
constexpr std::size_t BigArticles = 10000;

[[noreturn]] void fail(const std::string& message) { bench::fail("bench_news", message); }

/// One step of a run: wait for the marker in the output, then send the keys.
struct Step {
  std::string marker;  ///< empty: wait for the end of the output
  std::string keys;
};

/// A reader's run: how it is started and the steps to its first screen; the
/// time is taken when the last step's marker arrives.
struct Run {
  e2e::Launch launch;
  std::vector<Step> steps;
  std::string quitKeys;   ///< sent after the timing ends
  bool checkExit = true;  ///< a nonzero exit is a failure (tin and slrn are stopped by force)
  std::string homeReset;  ///< a newsrc written afresh before each run: "path\ncontent"
};

double timedRun(const Run& run) {
  if (!run.homeReset.empty()) {
    const std::size_t cut = run.homeReset.find('\n');
    std::ofstream(run.homeReset.substr(0, cut)) << run.homeReset.substr(cut + 1);
  }
  const double start = nowMs();
  std::unique_ptr<e2e::Program> program = e2e::launch(run.launch);
  std::size_t from = 0;
  for (const Step& step : run.steps) {
    if (step.marker.empty()) {
      e2e::collectExit(*program, StepTimeoutMs);
      break;
    }
    if (!e2e::waitForOutput(*program, step.marker, StepTimeoutMs, from)) {
      ::kill(program->pid, SIGKILL);
      e2e::collectExit(*program, StepTimeoutMs);
      fail("no \"" + step.marker + "\" from " + run.launch.binary + "; it wrote:\n" +
           program->output.substr(0, 3000) + "\nstandard error:\n" + e2e::stderrText(*program));
    }
    from = program->output.find(step.marker, from) + step.marker.size();
    if (!step.keys.empty()) e2e::send(*program, step.keys);
  }
  const double end = nowMs();
  if (!run.quitKeys.empty()) e2e::send(*program, run.quitKeys);
  if (e2e::collectExit(*program, run.checkExit ? StepTimeoutMs : 3000) < 0 && run.checkExit)
    fail(run.launch.binary + " did not end");
  const int code = e2e::exitCodeOf(*program);
  if (run.checkExit && code != 0)
    fail(run.launch.binary + " ended with " + std::to_string(code) + ":\n" +
         program->output.substr(0, 2000));
  return end - start;
}

e2e::Launch launchOf(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     e2e::Channel channel, int rows) {
  e2e::Launch how;
  how.binary = argv.front();
  how.args.assign(argv.begin() + 1, argv.end());
  how.env = env;
  how.channel = channel;
  how.rows = rows;
  how.render = false;
  return how;
}

/// The readers of the table, in the order of a first round.
enum ReaderId { Door, Console, Floor200, Floor600, Tin, Slrn, Readers };
const char* const ReaderNames[Readers] = {"vantrel",   "vantrel-local", "floor 200",
                                          "floor 600", "tin",           "slrn"};

/// Everything one case needs: a scratch site joined to the group, homes for
/// tin and slrn, and the runs of every reader against one address.
struct Case {
  std::string name;
  std::string group;
  std::string address;  ///< "127.0.0.1:port" of INN or the proxy
  std::unique_ptr<e2e::Site> site;
  Run runs[Readers];
  std::vector<double> ms[Readers];  ///< one per round
};

std::string portOf(const std::string& address) { return address.substr(address.rfind(':') + 1); }

/// The case's site and homes, and its runs.
std::unique_ptr<Case> makeCase(const std::string& name, const std::string& group,
                               const std::string& address, const test_support::InnServer& inn,
                               const std::string& scratch) {
  auto c = std::make_unique<Case>();
  c->name = name;
  c->group = group;
  c->address = address;
  c->site = std::make_unique<e2e::Site>(e2e::makeSite());
  c->site->setJoin({group + " 0"});
  c->site->write("waffle/system/usenet", "DEFAULT /dir=" + inn.dir + "/inn/spool/articles\r\n");
  const std::vector<std::string> env =
      c->site->env({"PATH=/usr/bin:/bin", "NNTPSERVER=" + address});
  const std::vector<std::string> vantrelArgs = {"-u", "alice", "-f", "Alice_Smith"};
  const Step status{"through this group", ""};
  auto vantrel = [&](const char* binary, e2e::Channel channel, int rows) {
    std::vector<std::string> argv = {binary};
    argv.insert(argv.end(), vantrelArgs.begin(), vantrelArgs.end());
    Run run{launchOf(argv, env, channel, rows), {status}, "Q", true, ""};
    return run;
  };
  c->runs[Door] = vantrel(VANTREL_DOOR_BIN, e2e::Channel::SerialPipe, 24);
  c->runs[Console] = vantrel(VANTREL_LOCAL_BIN, e2e::Channel::Console, 25);
  for (ReaderId id : {Floor200, Floor600}) {
    const std::string count = id == Floor200 ? "200" : "600";
    c->runs[id] = Run{
        launchOf({BENCH_NNTP_FLOOR_BIN, address, group, count}, {}, e2e::Channel::SerialPipe, 24),
        {{"nntp floor:", ""}, {"", ""}},
        "",
        true,
        ""};
  }
  // tin and slrn: a home each, with the one group subscribed and unread.
  const std::string slug =
      scratch + "/" + std::to_string(reinterpret_cast<std::uintptr_t>(c.get()));
  const std::string tinHome = slug + "-tin", slrnHome = slug + "-slrn";
  fs::create_directories(tinHome);
  fs::create_directories(slrnHome);
  std::ofstream(slrnHome + "/.slrnrc")
      << "set query_read_group_cutoff 0\nset confirm_actions 0\nset read_active 0\n"
         "set hostname \"bench.example\"\nset username \"bench\"\nset realname \"Bench\"\n";
  const std::vector<std::string> tinEnv = {"HOME=" + tinHome, "TERM=vt100", "PATH=/usr/bin:/bin"};
  const std::vector<std::string> slrnEnv = {"HOME=" + slrnHome, "TERM=vt100", "PATH=/usr/bin:/bin"};
  c->runs[Tin] =
      Run{launchOf({"/usr/bin/tin", "-r", "-g", "127.0.0.1", "-p", portOf(address), "-Q", "-X"},
                   tinEnv, e2e::Channel::Console, 24),
          {{"*** End of groups ***", "\r"}, {"w=post", ""}},
          "Q",
          false,
          tinHome + "/.newsrc\n" + group + ": \n"};
  c->runs[Slrn] = Run{launchOf({"/usr/bin/slrn", "--nntp", "-h", "127.0.0.1", "-p", portOf(address),
                                "-n", "-k", "-f", slrnHome + "/.jnewsrc"},
                               slrnEnv, e2e::Channel::Console, 24),
                      {{"(u)s:(Un)Subscribe", "\r"}, {"Mark-as-Read", ""}},
                      "qq",
                      false,
                      slrnHome + "/.jnewsrc\n" + group + ":\n"};
  return c;
}

/// tin's first start in a new home shows a welcome page and writes its
/// files; this run passes it, untimed.
void primeTin(const Case& c) {
  Run prime = c.runs[Tin];
  prime.steps = {{"Press <RETURN> to continue", "\r"}, {"*** End of groups ***", ""}};
  timedRun(prime);
}

/// The delay proxy in front of INN's reader port; its address.
std::string startProxy(int port, int delayMs, std::unique_ptr<e2e::Program>& proxy) {
  proxy =
      e2e::launch(launchOf({BENCH_DELAY_PROXY_BIN, std::to_string(port), std::to_string(delayMs)},
                           {}, e2e::Channel::SerialPipe, 24));
  if (!e2e::waitUntil(
          *proxy, [&] { return proxy->output.find('\n') != std::string::npos; }, 10000))
    fail("the delay proxy did not start");
  return "127.0.0.1:" + std::to_string(std::atoi(proxy->output.c_str() + 5));
}

/// Article files of the corpus under new Message-IDs, all in BigGroup.
std::vector<std::string> bigGroupFiles(const std::string& scratch) {
  std::vector<std::vector<std::string>> groups;
  for (const auto& entry : fs::directory_iterator(std::string(VANTREL_SHARED_DIR) + "/usenet-1993"))
    if (entry.is_directory())
      groups.push_back(test_support::usenet1993Articles(entry.path().filename().string(), 1000));
  std::sort(groups.begin(), groups.end());
  std::vector<std::string> files;
  fs::create_directories(scratch + "/big");
  for (std::size_t i = 0; files.size() < BigArticles; ++i) {
    bool any = false;
    for (const auto& group : groups) {
      if (i >= group.size() || files.size() >= BigArticles) continue;
      any = true;
      std::ifstream in(group[i]);
      std::string out, line;
      bool inHeaders = true;
      while (std::getline(in, line)) {
        if (inHeaders && line.empty()) {
          inHeaders = false;
          out += "Newsgroups: " + std::string(BigGroup) + "\nMessage-ID: <bench." +
                 std::to_string(files.size() + 1) + "@vantrel.example>\n";
        }
        if (inHeaders) {
          const std::string name = line.substr(0, line.find(':'));
          if (name == "Newsgroups" || name == "Message-ID" || name == "Xref" ||
              name == "Followup-To" || name == "Supersedes" || name == "Control" ||
              name == "Distribution" || name == "Approved")
            continue;
          if ((line[0] == ' ' || line[0] == '\t') && out.empty()) continue;
        }
        out += line + "\n";
      }
      const std::string path = scratch + "/big/" + std::to_string(files.size() + 1);
      std::ofstream(path) << out;
      files.push_back(path);
    }
    if (!any) break;
  }
  return files;
}

void feedInBatches(const test_support::InnServer& inn, const std::vector<std::string>& files) {
  for (std::size_t at = 0; at < files.size(); at += 1000) {
    const auto end = files.begin() + static_cast<long>(std::min(files.size(), at + 1000));
    test_support::feedInn(inn,
                          std::vector<std::string>(files.begin() + static_cast<long>(at), end));
    if (::testing::Test::HasFailure()) fail("rnews failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11, delayMs = 25;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--delay-ms" && i + 1 < argc)
      delayMs = std::atoi(argv[++i]);
    else
      fail("usage: bench_news [--runs N] [--delay-ms MS]");
  }
  ::signal(SIGPIPE, SIG_IGN);
  test_support::ScratchDir scratchDir("news-bench");
  const std::string scratch = scratchDir.root;
  ::chmod(scratch.c_str(), 0755);

  test_support::InnSetup setup;
  setup.groups = {"talk.politics.misc", "sci.space", BigGroup};
  std::unique_ptr<test_support::InnServer> inn = test_support::startInn(setup);
  if (!inn->notHere.empty()) fail("INN cannot run: " + inn->notHere);
  std::fprintf(stderr, "INN started; feeding it\n");
  feedInBatches(*inn, test_support::usenet1993Articles("talk.politics.misc", 1000));
  feedInBatches(*inn, test_support::usenet1993Articles("sci.space", 1000));
  feedInBatches(*inn, bigGroupFiles(scratch));
  for (const char* group : {"talk.politics.misc", "sci.space", BigGroup})
    std::fprintf(stderr, "  %s: %zu articles\n", group,
                 test_support::innArticleNumbers(*inn, group).size());

  std::unique_ptr<e2e::Program> proxy;
  const std::string direct = test_support::innReaderAddress(*inn);
  const std::string delayed = startProxy(inn->readerPort, delayMs, proxy);
  const std::string far = std::to_string(delayMs) + " ms each way, ";
  std::vector<std::unique_ptr<Case>> cases;
  for (const std::string& group :
       {std::string("talk.politics.misc"), std::string(BigGroup), std::string("sci.space")}) {
    const std::string label = group == BigGroup ? "10,000 articles" : group;
    cases.push_back(makeCase("loopback, " + label, group, direct, *inn, scratch));
    cases.push_back(makeCase(far + label, group, delayed, *inn, scratch));
  }
  const std::string loadStart = bench::loadAverage();
  std::fprintf(stderr, "warming up (tin's first start)\n");
  for (auto& c : cases) {
    primeTin(*c);
    for (int id = 0; id < Readers; ++id) timedRun(c->runs[id]);
  }
  std::fprintf(stderr, "timing: %d rounds, every reader once per case a round\n", runs);
  for (int round = 0; round < runs; ++round) {
    for (auto& c : cases)
      for (int k = 0; k < Readers; ++k) {
        const int id = (round + k) % Readers;
        c->ms[id].push_back(timedRun(c->runs[id]));
      }
    std::fprintf(stderr, "  round %d done, load %s\n", round + 1, bench::loadAverage().c_str());
  }
  const std::string loadEnd = bench::loadAverage();
  ::kill(proxy->pid, SIGKILL);
  e2e::collectExit(*proxy, 10000);
  e2e::exitCodeOf(*proxy);

  // Same-round ratios: a program against its floor, and against each peer.
  auto ratio = [&](const Case& c, int a, int b) {
    std::vector<double> r;
    for (int i = 0; i < runs; ++i) r.push_back(c.ms[a][i] / c.ms[b][i]);
    return median(r);
  };
  std::printf("load average: %s at the start, %s at the end; %d rounds\n\n", loadStart.c_str(),
              loadEnd.c_str(), runs);
  std::printf(
      "| case | vantrel (door) | vantrel-local (console) | tin | slrn | floor 200 / 600 |\n"
      "|---|---:|---:|---:|---:|---:|\n");
  for (const auto& c : cases) {
    auto ms = [&](int id) { return fixed(median(c->ms[id]), 1); };
    std::printf("| %s | %s ms (%sx) | %s ms (%sx) | %s ms | %s ms | %s / %s ms |\n",
                c->name.c_str(), ms(Door).c_str(), fixed(ratio(*c, Door, Floor200), 2).c_str(),
                ms(Console).c_str(), fixed(ratio(*c, Console, Floor600), 2).c_str(),
                ms(Tin).c_str(), ms(Slrn).c_str(), ms(Floor200).c_str(), ms(Floor600).c_str());
  }
  std::printf(
      "\nSame-round ratios against the peers (below 1: vantrel first):\n\n"
      "| case | door / tin | door / slrn | console / tin | console / slrn |\n"
      "|---|---:|---:|---:|---:|\n");
  for (const auto& c : cases)
    std::printf("| %s | %s | %s | %s | %s |\n", c->name.c_str(),
                fixed(ratio(*c, Door, Tin), 2).c_str(), fixed(ratio(*c, Door, Slrn), 2).c_str(),
                fixed(ratio(*c, Console, Tin), 2).c_str(),
                fixed(ratio(*c, Console, Slrn), 2).c_str());
  cases.clear();
  test_support::stopInn(*inn);
  return 0;
}
