/*
 * Runs the outside processes of the network tests: it launches a telnet client on a console, forks
 * children that become a door or a server, and polls until a child ends or a port accepts. Both
 * fork helpers hand the pid straight back to the parent, while the child goes on to execWith or
 * _exit. That pid then belongs to waitForChild or stopServer, which reap it.
 */
#include "callers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/fake_nntp_server.h"

namespace e2e {

std::string telnetClient() {
  for (const char* path : {"/usr/bin/inetutils-telnet", "/usr/bin/telnet"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

std::string telnetClientMissing() {
  return telnetClient().empty() ? "no telnet client installed (Debian package inetutils-telnet)"
                                : "";
}

std::unique_ptr<Program> launchTelnetClient(int port) {
  Launch how;
  how.binary = telnetClient();
  how.args = {"127.0.0.1", std::to_string(port)};
  how.channel = Channel::Console;
  how.rows = 24;
  return launch(how);
}

int waitForChild(pid_t pid, int timeoutMs) {
  // Counts sleeps, not clock time: 1000 ms allows 50 polls, and zero goes straight to SIGKILL.
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

namespace {

[[noreturn]] void execWith(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env) {
  // execve wants mutable, null-terminated pointer arrays, so these copies must stay unchanged once
  // pointers into them are taken.
  std::vector<std::string> args = argv, entries = env;
  std::vector<char*> argp, envp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  execve(argp[0], argp.data(), envp.data());
  _exit(127);
}

}  // namespace

pid_t startDoorBehind(int listener, const std::function<void(int connection)>& prepare,
                      const std::string& stderrPath, const std::string& dir,
                      const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  pollfd ready{listener, POLLIN, 0};
  if (poll(&ready, 1, 60000) <= 0) _exit(90);
  int connection = accept(listener, nullptr, nullptr);
  if (connection < 0) _exit(91);
  // Runs before the chdir, so relative paths here and in stderrPath resolve against the parent's
  // folder, but a relative argv[0] against dir.
  prepare(connection);
  int errors = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(errors, 2);
  if (chdir(dir.c_str()) != 0) _exit(92);
  execWith(argv, env);
}

int freeLoopbackPort() {
  int port = 0;
  int listener = test_support::listenOnLoopback(port);
  if (listener >= 0) close(listener);
  return port;
}

bool waitForListener(int port, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    // A fresh socket for each try, as one whose connect failed can't portably be reused. The
    // successful probe is itself a connection, so it would use up the single accept in
    // startDoorBehind.
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    if (connected) return true;
    usleep(50000);
  }
  return false;
}

pid_t startServer(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& logPath) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int nothing = open("/dev/null", O_RDONLY);
  // Appending keeps the output of earlier starts.
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(nothing, 0);
  dup2(log, 1);
  dup2(log, 2);
  execWith(argv, env);
}

void stopServer(pid_t pid) {
  // kill would take 0 as the caller's own process group and -1, a failed fork, as every process it
  // may signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitForChild(pid, 1000);
}

}  // namespace e2e
