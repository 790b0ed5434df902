// Private installations of Taylor UUCP and of a postfix mail queue in scratch
// folders, and the strict message parse.
#include "mail_peers.h"

#include "support/scratch_dir.h"

#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace e2e {
namespace fs = std::filesystem;

namespace {

constexpr const char* Uux = "/usr/bin/uux";
constexpr const char* Uuxqt = "/usr/sbin/uuxqt";
constexpr const char* Uucico = "/usr/sbin/uucico";
constexpr const char* Sendmail = "/usr/sbin/sendmail";
constexpr const char* Postdrop = "/usr/sbin/postdrop";
constexpr const char* Postcat = "/usr/sbin/postcat";

using test_support::readHostFile;
using test_support::writeHostFile;

std::string newScratchFolder(const std::string& label) {
  std::string pattern = "/tmp/vantrel-" + label + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return "";
  // Programs under other accounts (uucp, nobody) must reach what is inside.
  ::chmod(pattern.c_str(), 0755);
  return pattern;
}

void removeFolder(const std::string& root) {
  std::error_code ignored;
  if (!root.empty() && std::getenv("VANTREL_KEEP_SITE") == nullptr) fs::remove_all(root, ignored);
}

// When Taylor UUCP is run by root it works as the uucp account: the folder
// and everything in it become that account's.
void handToUucpAccount(const std::string& root) {
  if (::geteuid() != 0) return;
  const passwd* account = ::getpwnam("uucp");
  if (account == nullptr) return;
  auto own = [&](const fs::path& path) {
    [[maybe_unused]] int ignored = ::lchown(path.c_str(), account->pw_uid, account->pw_gid);
  };
  own(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) own(entry.path());
}

// A main configuration file with every file and folder in `dir`.
std::string uucpConfig(const std::string& dir, const std::string& nodeName) {
  return "nodename " + nodeName + "\n" + "spool " + dir +
         "/spool\n"
         "pubdir " +
         dir +
         "/pub\n"
         "lockdir " +
         dir +
         "/lock\n"
         "logfile " +
         dir +
         "/Log\n"
         "statfile " +
         dir +
         "/Stats\n"
         "debugfile " +
         dir +
         "/Debug\n"
         "sysfile " +
         dir +
         "/sys\n"
         "portfile " +
         dir + "/port\n";
}

// The sys entry by which the smart host runs rmail and rnews, and only those,
// for `caller` from the folder holding the recording ones.
std::string hubEntry(const std::string& caller, const std::string& commandDir) {
  return "system " + caller +
         "\n"
         "called-login ANY\n"
         "commands rmail rnews\n"
         "command-path " +
         commandDir + "\n";
}

void makeUucpSide(const std::string& dir) {
  for (const char* sub : {"spool", "pub", "lock"}) fs::create_directories(dir + "/" + sub);
}

bool executable(const char* path) { return ::access(path, X_OK) == 0; }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& input) {
  ToolRun run;
  int output = ::memfd_create("tool-output", 0);
  int feed[2];
  if (output < 0 || ::pipe(feed) != 0) return run;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(feed[0], 0);
    ::dup2(output, 1);
    ::dup2(output, 2);
    ::close(feed[0]);
    ::close(feed[1]);
    for (const std::string& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(feed[0]);
  // Small inputs only: the tool reads them whole before it writes much.
  for (std::size_t done = 0; done < input.size();) {
    ssize_t n = ::write(feed[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(feed[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::lseek(output, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;) run.output.append(buffer, n);
  ::close(output);
  return run;
}

std::string taylorUucpMissing(UucpRoute route) {
  if (!executable(Uux) || !executable(Uuxqt)) return "Taylor UUCP (uux, uuxqt) is not installed";
  if (route == UucpRoute::Uucico && !executable(Uucico))
    return std::string(Uucico) + " cannot be run by this account";
  return "";
}

std::vector<UucpRoute> taylorRoutesHere() {
  std::vector<UucpRoute> routes;
  for (UucpRoute route : {UucpRoute::Local, UucpRoute::Uucico}) {
    const std::string missing = taylorUucpMissing(route);
    if (missing.empty())
      routes.push_back(route);
    else
      std::cout << (route == UucpRoute::Local ? "uuxqt" : "uucico")
                << "'s route not tried: " << missing << "\n";
  }
  return routes;
}

void makeTaylorUucp(TaylorUucp& uucp, UucpRoute route, const std::string& smartHost) {
  uucp.root = newScratchFolder("uucp");
  uucp.smartHost = smartHost;
  uucp.route = route;
  const std::string& root = uucp.root;
  writeHostFile(root + "/bin/rmail",
                "#!/bin/sh\n"
                "echo \"$*\" >> " +
                    root +
                    "/out/runs\n"
                    "/bin/cat >> " +
                    root + "/out/input\n",
                0755);
  // uuxqt starts rnews by its bare name, in the spool: the copy of the
  // recording script is told its folder by the rnews that runs it.
  fs::copy_file(VANTREL_SOURCE_DIR "/tests/e2e/recording_rnews.sh", root + "/bin/recording_rnews");
  writeHostFile(
      root + "/bin/rnews",
      "#!/bin/sh\nexec /bin/sh " + root + "/bin/recording_rnews " + root + "/out \"$@\"\n", 0755);
  fs::create_directories(root + "/out");
  if (route == UucpRoute::Local) {
    // One system: the smart host is this node, so uux queues the job for
    // this node's own uuxqt.
    makeUucpSide(root + "/site");
    uucp.config = root + "/site/config";
    uucp.hubConfig = uucp.config;
    writeHostFile(uucp.config, uucpConfig(root + "/site", smartHost));
    writeHostFile(root + "/site/sys", hubEntry(smartHost, root + "/bin"));
    writeHostFile(root + "/site/port", "");
  } else {
    // Two systems: "scratch" calls the smart host through a pipe port whose
    // command is the smart host's uucico in slave mode.
    makeUucpSide(root + "/site");
    makeUucpSide(root + "/hub");
    uucp.config = root + "/site/config";
    uucp.hubConfig = root + "/hub/config";
    writeHostFile(uucp.config, uucpConfig(root + "/site", "scratch"));
    writeHostFile(root + "/site/sys", "system " + smartHost +
                                          "\n"
                                          "time any\n"
                                          "port hubpipe\n"
                                          "chat \"\"\n"
                                          "protocol g\n");
    writeHostFile(root + "/site/port",
                  "port hubpipe\n"
                  "type pipe\n"
                  "command " +
                      std::string(Uucico) + " -q -I " + uucp.hubConfig + "\n");
    writeHostFile(uucp.hubConfig, uucpConfig(root + "/hub", smartHost));
    writeHostFile(root + "/hub/sys", hubEntry("scratch", root + "/bin"));
    writeHostFile(root + "/hub/port", "");
  }
  handToUucpAccount(root);
}

std::string TaylorUucp::deliver() const {
  std::string problems;
  if (route == UucpRoute::Uucico) {
    ToolRun call = runTool({Uucico, "-q", "-I", config, "-s", smartHost, "-f"});
    if (call.code != 0)
      problems += "uucico exited " + std::to_string(call.code) + ": " + call.output;
  }
  ToolRun execute = runTool({Uuxqt, "-I", hubConfig});
  if (execute.code != 0)
    problems += "uuxqt exited " + std::to_string(execute.code) + ": " + execute.output;
  return problems;
}

std::vector<std::string> TaylorUucp::rmailRuns() const {
  return lines(readHostFile(root + "/out/runs"));
}

std::string TaylorUucp::rmailInput() const { return readHostFile(root + "/out/input"); }

std::vector<std::string> TaylorUucp::rnewsRuns() const {
  return lines(readHostFile(root + "/out/rnews.runs"));
}

std::string TaylorUucp::rnewsInput() const { return readHostFile(root + "/out/rnews"); }

std::vector<std::string> TaylorUucp::queuedJobs() const {
  std::vector<std::string> jobs;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(root + "/site/spool", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("C.", 0) == 0 || name.rfind("X.", 0) == 0) {
      if (entry.is_regular_file()) jobs.push_back(name);
    }
  }
  std::sort(jobs.begin(), jobs.end());
  return jobs;
}

std::string TaylorUucp::logs() const {
  return "site log:\n" + readHostFile(root + "/site/Log") + "hub log:\n" +
         readHostFile(root + "/hub/Log");
}

TaylorUucp::~TaylorUucp() { removeFolder(root); }

std::string postfixMissing() {
  for (const char* tool : {Sendmail, Postdrop, Postcat})
    if (!executable(tool)) return std::string("postfix is not installed (no ") + tool + ")";
  return "";
}

void makePostfixQueue(PostfixQueue& queue) {
  queue.root = newScratchFolder("postfix");
  queue.configDir = queue.root + "/conf";
  fs::create_directories(queue.root + "/queue/maildrop");
  fs::create_directories(queue.root + "/data");
  fs::create_directories(queue.root + "/bin");
  // A copy keeps no set-group-id bit, so it trusts MAIL_CONFIG like any program.
  fs::copy_file(Postdrop, queue.root + "/bin/postdrop");
  ::chmod((queue.root + "/bin/postdrop").c_str(), 0755);
  writeHostFile(queue.configDir + "/main.cf",
                "compatibility_level = 3.6\n"
                "queue_directory = " +
                    queue.root +
                    "/queue\n"
                    "data_directory = " +
                    queue.root +
                    "/data\n"
                    "command_directory = " +
                    queue.root +
                    "/bin\n"
                    "myhostname = scratch.example.org\n");
}

std::string PostfixQueue::environmentEntry() const { return "MAIL_CONFIG=" + configDir; }

std::vector<std::string> PostfixQueue::queuedFiles() const {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root + "/queue/maildrop", error))
    files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> PostfixQueue::envelope(const std::string& file) const {
  std::vector<std::string> records;
  for (const std::string& line : lines(runTool({Postcat, "-c", configDir, "-e", file}).output))
    if (line.rfind("***", 0) != 0) records.push_back(line);
  return records;
}

std::string PostfixQueue::message(const std::string& file) const {
  return runTool({Postcat, "-c", configDir, "-h", "-b", file}).output;
}

PostfixQueue::~PostfixQueue() { removeFolder(root); }

std::string rnanoMissing() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (::access((dirs.substr(start, end - start) + "/rnano").c_str(), X_OK) == 0) return "";
    start = end + 1;
  }
  return "rnano is not installed (Debian package nano)";
}

std::string pythonMissing() {
  return runTool({"python3", "-c", "import email.policy"}).code == 0 ? ""
                                                                     : "python3 is not installed";
}

std::string strictMailProblems(const std::string& message, bool news) {
  std::vector<std::string> command = {"python3", VANTREL_SOURCE_DIR "/tests/e2e/strict_mail.py"};
  if (news) command.push_back("--news");
  ToolRun run = runTool(command, {}, message);
  if (run.code == 0 && run.output.empty()) return "";
  return run.output.empty() ? "the strict parse exited " + std::to_string(run.code) : run.output;
}

}  // namespace e2e
