// A hostile NNTP server for the tests: a forked child on a free loopback
// port that serves a small group honestly except for one fault of its
// choosing (an endless line or block, a drip, a lying range, a huge article,
// an echoed password, dropped articles, silence), accepting every
// connection, one at a time, and counting them.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

/// The one thing the server does wrong.
enum class HostileFault {
  None,              ///< an honest server
  Silent,            ///< GROUP is never answered, nor anything after it
  EndlessStatus,     ///< GROUP's status line never ends
  Drip,              ///< GROUP's reply comes one byte every 2 seconds
  EndlessOver,       ///< OVER's block never ends (valid lines, numbers in range)
  EndlessList,       ///< LIST ACTIVE's block never ends
  LyingRange,        ///< GROUP says 1-2147483647, every OVER 423, LISTGROUP an empty list
  LyingNoList,       ///< as LyingRange, but LISTGROUP is not known (500)
  EndlessArticle,    ///< ARTICLE's block never ends
  DripArticle,       ///< ARTICLE's reply comes one byte every 2 seconds
  DripLastHead,      ///< the last article's HEAD reply comes one byte every 100 ms
  HugeArticle,       ///< article 1 is 17 MiB of ordinary lines
  EchoPassword,      ///< AUTHINFO PASS is answered 481 with the password in the text
  EchoPasswordLong,  ///< the same, the password after 100 octets of text
  DropArticles,      ///< ARTICLE closes the connection
  OddNames,          ///< LIST ACTIVE names a path, the root, an option and a drive as groups
};

/// The group every server has: misc.test, articles 1 to HostileArticles.
inline constexpr int HostileArticles = 3;

/// A running hostile server.
struct HostileNntpServer {
  pid_t pid = -1;
  int port = 0;
  std::string countPath;  ///< a file that grows one line per connection accepted
  HostileNntpServer() = default;
  HostileNntpServer(const HostileNntpServer&) = delete;
  HostileNntpServer& operator=(const HostileNntpServer&) = delete;
  ~HostileNntpServer();
};

/// Starts the server with its fault (a server that cannot start fails the test run).
void startHostileNntpServer(HostileNntpServer& server, HostileFault fault);
/// "127.0.0.1:port".
std::string hostileAddress(const HostileNntpServer& server);
/// Connections accepted so far.
int hostileConnections(const HostileNntpServer& server);
/// Stops the server and waits for it.
void stopHostileNntpServer(HostileNntpServer& server);

}  // namespace test_support
