// What decoding the headers of a first selection screen costs a whole
// program, with vantrel's own decoder and with GMime 3: each probe is
// started, decodes the Subject and From values of 600 articles and exits,
// timed from just before the spawn to its end, alternating run for run with
// the same program reading the values without decoding them. Two sets of values: the real 1993
// headers (almost all plain ASCII), and the same count made of encoded words.
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int ArticleCount = 600;

double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// One timed run of the program with its argument, output to /dev/null.
double timedRun(const std::string& program, const std::string& argument) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args = {const_cast<char*>(program.c_str())};
  if (!argument.empty()) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  double start = nowMs();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ) != 0) {
    std::perror(program.c_str());
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double elapsed = nowMs() - start;
  posix_spawn_file_actions_destroy(&actions);
  return elapsed;
}

/// The first value of a header in an article file; empty when absent.
std::string headerOf(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line) && !line.empty()) {
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
      return line.substr(name.size() + (line[name.size()] == ' ' ? 1 : 0));
    }
  }
  return "";
}

/// Writes the Subject and From values of the first 600 articles of a group.
bool writeRealValues(const std::string& group, const std::string& path) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(group))
    files.push_back(entry.path());
  if (files.size() < ArticleCount) return false;
  std::sort(files.begin(), files.end());
  std::ofstream out(path);
  for (int i = 0; i < ArticleCount; ++i) {
    out << headerOf(files[i], "Subject:") << "\n" << headerOf(files[i], "From:") << "\n";
  }
  return true;
}

/// Writes 600 pairs of values made of encoded words.
void writeEncodedValues(const std::string& path) {
  std::ofstream out(path);
  for (int i = 0; i < ArticleCount; ++i) {
    out << "Re: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?= =?UTF-8?Q?und_M=C3=BCnchen?= " << i << "\n"
        << "=?ISO-8859-1?Q?Jon_W=E4tte?= <jon" << i << "@example.com>\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 101;
  if (argc > 2 && std::string(argv[1]) == "--runs") runs = std::max(5, std::atoi(argv[2]));
  std::string dir = std::filesystem::path(argv[0]).parent_path().string();
  std::string scratch =
      std::filesystem::temp_directory_path() / ("vantrel-mime-cost-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::string real = scratch + "/real", encoded = scratch + "/encoded";
  if (!writeRealValues(VANTREL_SHARED_DIR "/usenet-1993/comp.graphics", real)) {
    std::printf("the article corpus is missing: nothing measured\n");
    return 0;
  }
  writeEncodedValues(encoded);

  struct Probe {
    const char* label;
    std::string program;
    std::string argument;
    std::vector<double> times;
  };
  std::vector<Probe> probes = {
      {"reading the values only", dir + "/bench_mime_read", real, {}},
      {"vantrel's decoder, real headers", dir + "/bench_mime_text", real, {}},
      {"vantrel's decoder, encoded words", dir + "/bench_mime_text", encoded, {}},
      {"GMime: loaded, g_mime_init, no values", dir + "/bench_mime_gmime", "", {}},
      {"GMime, real headers", dir + "/bench_mime_gmime", real, {}},
      {"GMime, encoded words", dir + "/bench_mime_gmime", encoded, {}},
  };
  for (Probe& probe : probes) timedRun(probe.program, probe.argument);  // warm-up
  for (int run = 0; run < runs; ++run) {
    for (Probe& probe : probes) probe.times.push_back(timedRun(probe.program, probe.argument));
  }
  std::printf(
      "| program (%d runs, 1,200 header values) | median | over reading only |\n|---|---:|---:|\n",
      runs);
  double baseline = median(probes[0].times);
  for (const Probe& probe : probes) {
    double m = median(probe.times);
    std::printf("| %s | %.2f ms | %+.2f ms |\n", probe.label, m, m - baseline);
  }
  std::filesystem::remove_all(scratch);
  return 0;
}
