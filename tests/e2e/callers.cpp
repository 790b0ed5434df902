#include "callers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace e2e
