#include "support/fake_nntp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace test_support {

bool sendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool readCommand(int fd, std::string& pending, std::string& line) {
  while (true) {
    const std::size_t end = pending.find("\r\n");
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 2);
      return true;
    }
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(n));
  }
}

int listenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

namespace {

/// A listening socket for the fake server; without one the tests cannot go on.
int listenOrAbort(int& port) {
  const int fd = listenOnLoopback(port);
  if (fd < 0) {
    std::perror("fake NNTP server: listen");
    std::abort();
  }
  return fd;
}

void serveConnection(int fd, const FakeScript& script, std::ofstream& log) {
  std::string pending;
  std::string line;
  for (std::size_t step = 0; step < script.size(); ++step) {
    if (step > 0) {
      if (!readCommand(fd, pending, line)) return;
      log << line << "\n" << std::flush;
    }
    if (script[step] == DropConnection) return;
    if (script[step] == GoSilent) {
      // Nothing more is sent; the client's timeout must end its wait.
      while (readCommand(fd, pending, line)) log << line << "\n" << std::flush;
      return;
    }
    sendAll(fd, script[step]);
  }
  while (readCommand(fd, pending, line)) log << line << "\n" << std::flush;
}

[[noreturn]] void serve(int listener, const std::vector<FakeScript>& connections,
                        const std::string& logPath) {
  std::ofstream log(logPath);
  for (const FakeScript& script : connections) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) break;
    serveConnection(fd, script, log);
    ::close(fd);
    log << "--\n" << std::flush;
  }
  std::_Exit(0);
}

}  // namespace

std::string emptyTempFile(const std::string& prefix) {
  std::string name = "/tmp/" + prefix + "-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd >= 0) ::close(fd);
  return name;
}

pid_t startServerChild(int& port, const std::function<void(int listener)>& serveAll) {
  const int listener = listenOrAbort(port);
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("test NNTP server: fork");
    std::abort();
  }
  if (pid == 0) {
    serveAll(listener);
    std::_Exit(0);
  }
  ::close(listener);
  return pid;
}

void startFakeNntpServer(FakeNntpServer& server, const std::vector<FakeScript>& connections) {
  server.logPath = emptyTempFile("vantrel-fake-nntp");
  server.pid = startServerChild(
      server.port, [&](int listener) { serve(listener, connections, server.logPath); });
}

std::vector<std::string> fakeServerCommands(const FakeNntpServer& server) {
  std::ifstream log(server.logPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

void stopFakeNntpServer(FakeNntpServer& server) {
  if (server.pid > 0) {
    // A server whose every connection has come ends by itself; a short wait
    // lets it record the last commands.
    for (int tries = 0; tries < 200; ++tries) {
      if (::waitpid(server.pid, nullptr, WNOHANG) == server.pid) {
        server.pid = -1;
        return;
      }
      ::usleep(10000);
    }
    ::kill(server.pid, SIGKILL);
    ::waitpid(server.pid, nullptr, 0);
    server.pid = -1;
  }
}

FakeNntpServer::~FakeNntpServer() {
  stopFakeNntpServer(*this);
  if (!logPath.empty()) ::unlink(logPath.c_str());
}

int freeLoopbackPort() {
  int port = 0;
  const int fd = listenOrAbort(port);
  ::close(fd);
  return port;
}

}  // namespace test_support
