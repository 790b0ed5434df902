// A hostile NNTP server for the tests: a forked child on a free loopback
// port that serves a small group honestly except for one fault of its
// choosing (an endless line or block, a drip, a lying range, a huge article,
// an echoed password, dropped articles, silence, a post refused, dropped or
// left unanswered), accepting every connection, one at a time, and
// recording them, their commands and the articles posted to it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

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
  NoListPattern,     ///< LIST ACTIVE with a pattern is answered 501
  // POST faults. The server keeps every article it takes whole, and refuses
  // one whose Message-ID it has (441 435), as a real server does. Each fault
  // but RefuseArticle meets the first POST only: the one after finds an
  // honest server again.
  RefuseArticle,       ///< every article is answered 441
  DropAfterPost,       ///< POST is answered 340, then the connection closed
  DropMidArticle,      ///< the article's head is read, then the connection closed
  DropBeforeStatus,    ///< the whole article is read and kept, then the connection closed
  SilentAfterPost,     ///< POST is answered 340, then nothing more
  SilentAfterArticle,  ///< the whole article is read and kept, then nothing more
};

/// The group every server has: misc.test, articles 1 to HostileArticles.
inline constexpr int HostileArticles = 3;

/// A running hostile server.
struct HostileNntpServer {
  pid_t pid = -1;
  int port = 0;
  std::string countPath;  ///< a file that grows a "connection" line per connection accepted, a
                          ///< line per command and "kept <Message-ID>" per article posted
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
/// The commands received so far, in order ("connection" at each connection's
/// start, "kept <Message-ID>" for each article the server kept).
std::vector<std::string> hostileLog(const HostileNntpServer& server);
/// How many lines of the log are `line`.
int hostileLogCount(const HostileNntpServer& server, const std::string& line);
/// Stops the server and waits for it.
void stopHostileNntpServer(HostileNntpServer& server);

}  // namespace test_support
