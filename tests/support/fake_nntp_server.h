// A scripted NNTP server for the news client's unit tests: a forked child
// that listens on a free loopback port and, connection by connection,
// answers each command line it receives with the next reply of its script
// (or drops the connection, or goes silent), recording every command.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

/// Replies that are actions rather than bytes.
inline const std::string DropConnection = "<drop>";  ///< close the connection at once
inline const std::string GoSilent = "<silent>";      ///< answer nothing more on it

/// One step of a connection's script: the reply (bytes sent as they are, CR
/// LF included) to the next command line; the first step of a connection is
/// its greeting, sent before any command is read.
using FakeScript = std::vector<std::string>;

/// A running fake server.
struct FakeNntpServer {
  pid_t pid = -1;
  int port = 0;
  std::string logPath;  ///< the commands received, one line each, "--" between connections
  FakeNntpServer() = default;
  FakeNntpServer(const FakeNntpServer&) = delete;
  FakeNntpServer& operator=(const FakeNntpServer&) = delete;
  ~FakeNntpServer();
};

/// Starts a server that serves one connection per script, in order, then
/// exits. Each connection, once its script is done, is read to its end.
void startFakeNntpServer(FakeNntpServer& server, const std::vector<FakeScript>& connections);
/// The commands received so far (see logPath).
std::vector<std::string> fakeServerCommands(const FakeNntpServer& server);
/// Waits up to 2 seconds for the server to end by itself, then stops it.
void stopFakeNntpServer(FakeNntpServer& server);

/// Sends every byte to the client; false once it has gone.
bool sendAll(int fd, const std::string& bytes);
/// The next command line of a connection (without CR LF), `pending` holding
/// what came after it; false at the connection's end.
bool readCommand(int fd, std::string& pending, std::string& line);

/// A new empty file /tmp/<prefix>-XXXXXX, by its path.
std::string emptyTempFile(const std::string& prefix);
/// Listens on a free loopback port (its number in `port`) and forks a child
/// that runs serveAll on the listening socket, then exits; the child's pid.
/// A server that cannot start ends the test run.
pid_t startServerChild(int& port, const std::function<void(int listener)>& serveAll);

/// A free loopback port now (bound, read and released).
int freeLoopbackPort();
/// A TCP socket listening on 127.0.0.1 at a free port the system picks, its
/// port in `port`; -1 when none can be had.
int listenOnLoopback(int& port);

}  // namespace test_support
