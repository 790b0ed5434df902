#include "support/inn_server.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/fake_nntp_server.h"

#ifndef VANTREL_SOURCE_DIR
#error "VANTREL_SOURCE_DIR names the source tree"
#endif
#ifndef VANTREL_SHARED_DIR
#error "VANTREL_SHARED_DIR names the shared folder"
#endif

namespace test_support {
namespace {

std::string script() { return std::string(VANTREL_SOURCE_DIR) + "/tests/support/inn_server.sh"; }

/// Single quotes around a shell word.
std::string quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

/// Runs the script with the words; its exit code, with everything it wrote in `output`.
int runScript(const std::vector<std::string>& words, std::string& output) {
  std::string command = quote(script());
  for (const std::string& word : words) command += " " + quote(word);
  command += " 2>&1 </dev/null";
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, got);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::unique_ptr<InnServer> startInn(const InnSetup& setup) {
  auto server = std::make_unique<InnServer>();
  std::string output;
  if (const int code = runScript({"check"}, output); code != 0) {
    // The script's exit code 2 says a package is missing.
    server->notInstalled = code == 2;
    server->notHere = output.empty() ? "INN cannot run here" : output;
    return server;
  }
  char name[] = "/tmp/vantrel-inn-XXXXXX";
  if (::mkdtemp(name) == nullptr) {
    ADD_FAILURE() << "no scratch folder for INN";
    server->notHere = "no scratch folder";
    return server;
  }
  // The folder is handed to the news account, which must be able to reach it.
  ::chmod(name, 0755);
  server->dir = name;
  server->feedPort = freeLoopbackPort();
  server->readerPort = freeLoopbackPort();
  std::vector<std::string> words = {"start", server->dir + "/inn", std::to_string(server->feedPort),
                                    std::to_string(server->readerPort)};
  if (!setup.user.empty()) {
    const std::string passFile = server->dir + "/reader.pass";
    std::ofstream(passFile) << setup.password << "\n";
    words.insert(words.end(), {"--auth", setup.user, passFile});
  }
  if (setup.tls) {
    server->tlsPort = freeLoopbackPort();
    words.insert(words.end(), {"--tls", std::to_string(server->tlsPort)});
    server->caFile = server->dir + "/inn/tls/ca.pem";
  }
  words.insert(words.end(), setup.groups.begin(), setup.groups.end());
  if (runScript(words, output) != 0) {
    ADD_FAILURE() << "INN did not start: " << output;
    server->notHere = "INN did not start";
  }
  return server;
}

void feedInn(const InnServer& server, const std::vector<std::string>& files) {
  if (files.empty()) return;  // nothing to feed (the shared articles are absent)
  std::vector<std::string> words = {"feed", server.dir + "/inn"};
  words.insert(words.end(), files.begin(), files.end());
  std::string output;
  if (runScript(words, output) != 0) ADD_FAILURE() << "rnews failed: " << output;
}

std::string innReaderAddress(const InnServer& server) {
  return "127.0.0.1:" + std::to_string(server.readerPort);
}

std::string innGroupFolder(const InnServer& server, const std::string& group) {
  std::string folder = server.dir + "/inn/spool/articles/";
  for (char c : group) folder += c == '.' ? '/' : c;
  return folder;
}

std::vector<long> innArticleNumbers(const InnServer& server, const std::string& group) {
  std::vector<long> numbers;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(innGroupFolder(server, group), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
        entry.is_regular_file())
      numbers.push_back(std::stol(name));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::vector<pid_t> innReaderProcesses(const InnServer& server) {
  const std::string daemon =
      readFirstLine(server.dir + "/inn/run/nnrpd-" + std::to_string(server.readerPort) + ".pid");
  std::vector<pid_t> children;
  if (daemon.empty()) return children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // /proc/PID/stat: "pid (name) state ppid ..."; the name may hold blanks.
    const std::string stat = readFirstLine("/proc/" + pid + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    std::string parent;
    rest >> state >> parent;
    if (parent == daemon) children.push_back(static_cast<pid_t>(std::stol(pid)));
  }
  ::closedir(proc);
  return children;
}

void stopInn(InnServer& server) {
  if (server.dir.empty()) return;
  std::string output;
  runScript({"stop", server.dir + "/inn"}, output);
  std::error_code ignored;
  std::filesystem::remove_all(server.dir, ignored);
  server.dir.clear();
}

InnServer::~InnServer() { stopInn(*this); }

std::vector<std::string> usenet1993Articles(const std::string& group, std::size_t count) {
  const std::string folder = std::string(VANTREL_SHARED_DIR) + "/usenet-1993/" + group;
  std::vector<std::pair<long, std::string>> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos)
      found.emplace_back(std::stol(name), entry.path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> files;
  for (std::size_t i = 0; i < found.size() && i < count; ++i) files.push_back(found[i].second);
  return files;
}

}  // namespace test_support
