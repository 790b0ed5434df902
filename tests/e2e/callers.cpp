#include "callers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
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

int waitForChild(pid_t pid, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

int freeLoopbackPort() {
  int port = 0;
  int listener = test_support::listenOnLoopback(port);
  if (listener >= 0) close(listener);
  return port;
}

bool waitForListener(int port, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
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
  std::vector<std::string> args = argv, entries = env;
  std::vector<char*> argp, envp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  int nothing = open("/dev/null", O_RDONLY);
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(nothing, 0);
  dup2(log, 1);
  dup2(log, 2);
  execve(argp[0], argp.data(), envp.data());
  _exit(127);
}

void stopServer(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitForChild(pid, 1000);
}

}  // namespace e2e
