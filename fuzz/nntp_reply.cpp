// Fuzzes the news client's reading of server replies: the bytes are what a
// server sends on a connection, read by a session that selects a group,
// asks for an overview, pipelined heads and two articles, logging in when
// the server asks, and by a second session that asks for the group list. Whatever comes, the
// results must stay within what was asked for, and no problem text may hold the password.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "news/news_address.h"
#include "news/nntp_reply.h"
#include "news/nntp_session.h"

namespace {

using fuzz_support::require;

constexpr const char* Password = "fuzz-secret";

void checkProblem(const NntpSession& session) {
  require(session.problem.find(Password) == std::string::npos,
          "the password is never in a problem text");
}

/// A session whose connection is one end of a socket pair holding the bytes.
bool startSession(NntpSession& session, std::string_view bytes, int& peer) {
  int ends[2];
  require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socketpair");
  int size = 1 << 20;
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(ends[0], bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::shutdown(ends[0], SHUT_WR);  // the reply ends here; the client's commands are still taken
  peer = ends[0];
  session.settings.user = "fuzz";
  session.settings.password = Password;
  session.link.fd = ends[1];
  session.link.timeoutMs = 1000;
  return done == bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The parsers alone, line by line.
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);
    NntpStatus status;
    if (parseStatusLine(line, status))
      require(status.code >= 100 && status.code <= 599, "status code in range");
    GroupRange range;
    if (parseGroupReply(line, "misc.test", range))
      require(range.low >= 0 && range.high <= MaxArticleNumber && range.high + 1 >= range.low,
              "group range sane");
    OverviewEntry entry;
    if (parseOverviewLine(line, entry))
      require(entry.number >= 1 && entry.bytes >= 0, "overview fields sane");
    ActiveEntry active;
    if (parseActiveLine(line, active))
      require(!active.group.empty() && active.group.size() <= MaxGroupNameOctets &&
                  active.group.find_first_of(" \t\r\n*?!,[]\\") == std::string::npos &&
                  active.low >= 0 && active.high <= MaxArticleNumber &&
                  active.high + 1 >= active.low,
              "active line sane");
    NewsAddress address;
    std::string problem;
    if (parseNewsAddress(line, address, problem))
      require(!address.host.empty(), "an address names a host");
    start = end + 1;
  }

  // A session reading the bytes as the server's replies.
  NntpSession session;
  int peer = -1;
  if (!startSession(session, bytes, peer)) {
    ::close(peer);
    return 0;
  }
  GroupRange range;
  const NntpResult group = nntpGroup(session, "misc.test", range);
  checkProblem(session);
  if (group == NntpResult::Ok) {
    std::vector<OverviewEntry> entries;
    if (nntpOverview(session, 10, 20, entries)) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        require(entries[i].number >= 10 && entries[i].number <= 20,
                "overview numbers within the range");
        require(i == 0 || entries[i - 1].number < entries[i].number,
                "overview numbers ascend once each");
      }
    }
    checkProblem(session);
    std::vector<ArticleHead> heads;
    if (nntpHeads(session, {10, 11, 12}, 2048, heads)) {
      require(heads.size() == 3, "one head per number");
      for (const ArticleHead& head : heads)
        require(head.bytes.size() <= 2048, "heads cut to the size asked");
    }
    checkProblem(session);
    for (int32_t number : {10, 11}) {
      std::string article;
      // A lost connection is reopened once: there is no server to reach, and
      // that must fail cleanly.
      session.settings.address.host = "127.0.0.1";
      session.settings.address.port = "1";
      if (nntpArticle(session, number, article) == NntpResult::Ok)
        require(article.size() >= 3 && article.compare(article.size() - 3, 3, ".\r\n") == 0,
                "an article ends with its closing line");
      checkProblem(session);
    }
  }
  nntpQuit(session);
  ::close(peer);

  // The same bytes as the reply to LIST ACTIVE.
  NntpSession listing;
  if (startSession(listing, bytes, peer)) {
    std::vector<ActiveEntry> entries;
    const NntpResult listed = nntpListActive(listing, 50, entries);
    if (listed != NntpResult::Failed) {
      require(entries.size() <= 50, "no more groups than asked for");
      for (const ActiveEntry& entry : entries)
        require(!entry.group.empty(), "every listed group has a name");
    }
    checkProblem(listing);
  }
  nntpQuit(listing);
  ::close(peer);
  return 0;
}
