// The reader's side of NNTP. Each command is one line ended by CR LF and is
// answered by a status line, some of them (OVER, HEAD, ARTICLE) followed by
// a multi-line block. The codes acted on:
//   200, 201  greeting (posting allowed or not); 400, 502: service refused
//   101       CAPABILITIES: the list follows
//   281, 381  login accepted / password wanted; 481, 482, 502: login refused
//   480       a login is wanted first
//   215       LIST ACTIVE: the block follows
//   211, 411  GROUP: the range / no such group
//   224, 423  OVER: the block follows / no article in the range
//   220, 221  ARTICLE, HEAD: the block follows; 423, 430: no such article
//   211       LISTGROUP: the numbers follow
//   500       command not known (OVER: XOVER is asked instead)
#include "news/nntp_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>

#include "base/string_utils.h"
#include "news/message_id.h"
#include "news/nntp_exchange.h"

using namespace nntp;

namespace {

std::string rangeText(int64_t low, int64_t high) {
  return std::to_string(low) + "-" + std::to_string(high);
}

/// Opens the connection again and selects the group that was selected.
bool reopen(NntpSession& session) {
  const std::string group = session.group;
  const NntpSettings settings = session.settings;
  if (!nntpConnect(session, settings)) return false;
  if (group.empty()) return true;
  GroupRange range;
  if (nntpGroup(session, group, range) != NntpResult::Ok)
    return fail(session, "after reconnecting: " + session.problem);
  return true;
}

/// One ARTICLE exchange on the open connection for `which`: an article
/// number of the selected group, or a Message-ID.
NntpResult fetchArticle(NntpSession& session, const std::string& which, std::string& wireText) {
  wireText.clear();
  NntpStatus status;
  if (!commandLoggedIn(session, "ARTICLE " + which, status)) return NntpResult::Failed;
  if (status.code == 423 || status.code == 430) return NntpResult::Missing;
  if (status.code != 220) {
    refuse(session, "ARTICLE " + which + " was answered " + quoted(session, status));
    return NntpResult::Failed;
  }
  // The article is read no further than its cap: a longer one (or an
  // endless one) closes the connection, and the next request opens it again.
  std::string line;
  while (true) {
    const std::size_t room = MaxArticleOctets - wireText.size();
    const LinkLine read = linkReadLine(session.link, line, room, room);
    if (read == LinkLine::Failed) {
      lose(session);
      return NntpResult::Failed;
    }
    if (read == LinkLine::Whole && isBlockEnd(line)) break;
    if (read != LinkLine::Whole || line.size() + 2 > room) {
      fail(session,
           "article " + which + " is larger than " + std::to_string(MaxArticleOctets) + " octets");
      wireText.clear();
      wireText.shrink_to_fit();
      return NntpResult::TooLarge;
    }
    wireText.append(line).append("\r\n");
  }
  wireText.append(".\r\n");
  return NntpResult::Ok;
}

/// fetchArticle, and once more on a connection opened again when the first
/// meets a lost one.
NntpResult fetchArticleReconnecting(NntpSession& session, const std::string& which,
                                    std::string& wireText) {
  NntpResult result = fetchArticle(session, which, wireText);
  if (result != NntpResult::Failed || !session.lost) return result;
  // The connection was lost (not a reply refused): open it again, once.
  const std::string lost = session.problem;
  if (!reopen(session)) {
    session.problem = lost + "; reconnecting: " + session.problem;
    return NntpResult::Failed;
  }
  return fetchArticle(session, which, wireText);
}

/// GROUP's reply judged: the range, no such group, or a refusal.
NntpResult groupAnswer(NntpSession& session, const std::string& group, const NntpStatus& status,
                       GroupRange& range) {
  if (status.code == 411) {
    session.group.clear();
    return NntpResult::Missing;
  }
  if (status.code != 211) {
    refuse(session, "GROUP " + group + " was answered " + quoted(session, status));
    return NntpResult::Failed;
  }
  if (!parseGroupReply(status.text, group, range)) {
    fail(session,
         "the server's reply to GROUP " + group + " is not a range: " + quoted(session, status));
    return NntpResult::Failed;
  }
  session.group = group;
  return NntpResult::Ok;
}

/// Reads the rest of an overview reply whose status line was read: the lines
/// numbered low to high, in ascending number order, each number once; lines
/// that cannot be parsed, or lie outside, are passed over. False when it
/// fails, is refused, or the block holds more than `most` such lines.
bool readOverview(NntpSession& session, const NntpStatus& status, const std::string& request,
                  int64_t low, int64_t high, std::size_t most,
                  std::vector<OverviewEntry>& entries) {
  entries.clear();
  if (status.code == 423 || status.code == 420) return true;
  if (status.code != 224)
    return refuse(session, request + " was answered " + quoted(session, status));
  // One entry for each number at most: more cannot be true, and would grow
  // without end (lines passed over cost time only, which the deadline bounds).
  bool tooMany = false;
  const bool read = readBlock(session, MaxBlockLineOctets, [&](const std::string& line, bool cut) {
    OverviewEntry entry;
    if (!cut && parseOverviewLine(line, entry) && entry.number >= low && entry.number <= high) {
      tooMany = entries.size() == most;
      if (!tooMany) entries.push_back(entry);
    }
    return !tooMany;
  });
  if (tooMany)
    return fail(session, "the server's overview of " + request.substr(request.find(' ') + 1) +
                             " holds more than " + std::to_string(most) + " lines");
  if (!read) return false;
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const OverviewEntry& a, const OverviewEntry& b) { return a.number < b.number; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const OverviewEntry& a, const OverviewEntry& b) {
                              return a.number == b.number;
                            }),
                entries.end());
  return true;
}

}  // namespace

bool nntpConnect(NntpSession& session, const NntpSettings& settings) {
  session.settings = settings;
  session.group.clear();
  session.useXover = false;
  session.capabilitiesPending = false;
  session.problem.clear();
  if (!linkOpen(session.link, settings.address, settings.link)) return lose(session);
  // CAPABILITIES goes out with the connection, before the greeting is read:
  // the greeting and the list come back in one round trip. A server that
  // refuses the connection (400, 502) closes it without reading it. MODE
  // READER costs a round trip and may not be pipelined: it is sent only to a
  // server whose capabilities say it must be (MODE-READER without READER),
  // or that does not know CAPABILITIES. A server that is a reader only may
  // not know MODE READER (500); one that wants the login first says 480,
  // and the login comes first then.
  linkStartReply(session.link);
  if (!linkWrite(session.link, "CAPABILITIES\r\n")) return lose(session);
  NntpStatus status;
  if (!readStatus(session, status)) return false;
  if (status.code != 200 && status.code != 201)
    return fail(session, "the server refused the connection: " + quoted(session, status));
  // Without a login, the list is read with the next request's replies (the
  // scan's GROUP and first overview go out before it comes: settleConnect).
  if (settings.user.empty()) {
    session.capabilitiesPending = true;
    return true;
  }
  bool modeReader = true;
  if (!readCapabilities(session, modeReader)) return false;
  if (modeReader) {
    if (!command(session, "MODE READER", status)) return false;
    if (status.code == 502)
      return fail(session, "the server refused reader mode: " + quoted(session, status));
  }
  if (!logIn(session)) return false;
  if (modeReader && status.code == 480 && !command(session, "MODE READER", status)) return false;
  return true;
}

NntpResult nntpGroup(NntpSession& session, const std::string& group, GroupRange& range) {
  NntpStatus status;
  if (!commandLoggedIn(session, "GROUP " + group, status)) return NntpResult::Failed;
  return groupAnswer(session, group, status, range);
}

NntpResult nntpGroupWithOverview(NntpSession& session, const std::string& group, GroupRange& range,
                                 int64_t low, int64_t high, std::vector<OverviewEntry>& entries,
                                 bool& read) {
  entries.clear();
  read = false;
  if (high < low) return nntpGroup(session, group, range);
  // RFC 3977 3.5 lets a client pipeline GROUP and OVER: the overview's reply
  // (412 when the group is not selected) is read whatever GROUP's was.
  const std::string over =
      std::string(session.useXover ? "XOVER " : "OVER ") + rangeText(low, high);
  // The pair goes out before the connection's capabilities are read, when
  // they are still to come: a server that wants reader mode first gets it,
  // and the pair again, its first replies passed over.
  const bool capabilitiesPending = session.capabilitiesPending;
  session.capabilitiesPending = false;
  linkStartReply(session.link);
  if (!linkWrite(session.link, "GROUP " + group + "\r\n" + over + "\r\n")) {
    lose(session);
    return NntpResult::Failed;
  }
  bool modeReader = false;
  if (capabilitiesPending && !readCapabilities(session, modeReader)) return NntpResult::Failed;
  if (modeReader) {
    if (!passOverReply(session) || !passOverReply(session) || !askReaderMode(session))
      return NntpResult::Failed;
    return nntpGroupWithOverview(session, group, range, low, high, entries, read);
  }
  NntpStatus status;
  if (!readStatus(session, status)) return NntpResult::Failed;
  if (status.code == 480) {
    // A login first: then GROUP alone, the overview left to be asked.
    if (!passOverReply(session)) return NntpResult::Failed;
    if (session.settings.user.empty()) {
      fail(session, loginProblem(session, status));
      return NntpResult::Failed;
    }
    if (!logIn(session)) return NntpResult::Failed;
    return nntpGroup(session, group, range);
  }
  const NntpResult result = groupAnswer(session, group, status, range);
  if (session.link.fd < 0) return result;
  if (result != NntpResult::Ok) return passOverReply(session) ? result : NntpResult::Failed;
  linkStartReply(session.link);
  if (!readStatus(session, status)) return NntpResult::Failed;
  if (status.code == 500 && !session.useXover) {
    session.useXover = true;
    return NntpResult::Ok;
  }
  // Only the entries within the group's range, as a request made after the
  // range was known asks for; a refusal leaves the overview to be asked.
  const int64_t top = std::min(high, range.high);
  const std::size_t most = top >= low ? static_cast<std::size_t>(top - low + 1) : 0;
  read = readOverview(session, status, over, low, top, most, entries);
  if (!read) entries.clear();
  return session.link.fd < 0 ? NntpResult::Failed : NntpResult::Ok;
}

NntpResult nntpListActive(NntpSession& session, std::size_t maxLines,
                          std::vector<ActiveEntry>& entries, const std::string& wildmat) {
  entries.clear();
  NntpStatus status;
  const std::string request = wildmat.empty() ? "LIST ACTIVE" : "LIST ACTIVE " + wildmat;
  if (!commandLoggedIn(session, request, status)) return NntpResult::Failed;
  if (status.code != 215) {
    refuse(session, request + " was answered " + quoted(session, status));
    return NntpResult::Failed;
  }
  std::size_t lines = 0;
  bool tooMany = false;
  const bool read = readBlock(session, MaxBlockLineOctets, [&](const std::string& line, bool cut) {
    if (++lines > maxLines) {
      tooMany = true;
      return false;
    }
    ActiveEntry entry;
    if (!cut && parseActiveLine(line, entry)) entries.push_back(std::move(entry));
    return true;
  });
  if (tooMany) {
    fail(session, "the server lists more than " + std::to_string(maxLines) + " groups");
    return NntpResult::TooLarge;
  }
  return read ? NntpResult::Ok : NntpResult::Failed;
}

NntpResult nntpFirstArticle(NntpSession& session, int64_t low, int64_t high, int64_t& first) {
  first = 0;
  NntpStatus status;
  const std::string range = rangeText(low, high);
  if (!commandLoggedIn(session, "LISTGROUP " + session.group + " " + range, status))
    return NntpResult::Failed;
  if (status.code == 500 || status.code == 501 || status.code == 502 || status.code == 503) {
    refuse(session, "LISTGROUP was answered " + quoted(session, status));
    return NntpResult::Missing;
  }
  if (status.code != 211) {
    fail(session, "LISTGROUP " + range + " was answered " + quoted(session, status));
    return NntpResult::Failed;
  }
  // Only the lowest number is kept, however long the list.
  const bool read = readBlock(session, MaxStatusLineOctets, [&](const std::string& line, bool) {
    int64_t number = 0;
    if (parseDecimal(line, MaxArticleNumber, number) && number >= low && number <= high &&
        (first == 0 || number < first))
      first = number;
    return true;
  });
  return read ? NntpResult::Ok : NntpResult::Failed;
}

bool nntpOverview(NntpSession& session, int64_t low, int64_t high,
                  std::vector<OverviewEntry>& entries) {
  entries.clear();
  if (high < low) return true;
  NntpStatus status;
  const std::string range = rangeText(low, high);
  if (!session.useXover) {
    if (!commandLoggedIn(session, "OVER " + range, status)) return false;
    if (status.code == 500) session.useXover = true;
  }
  if (session.useXover && !commandLoggedIn(session, "XOVER " + range, status)) return false;
  return readOverview(session, status, "OVER " + range, low, high,
                      static_cast<std::size_t>(high - low + 1), entries);
}

bool nntpEachHead(NntpSession& session, const std::vector<int32_t>& numbers, std::size_t maxOctets,
                  const std::function<void(std::size_t, ArticleHead&)>& take) {
  if (numbers.empty()) return true;
  if (!settleConnect(session)) return false;
  // Every HEAD in one write, as far as the socket takes them; the replies
  // that come meanwhile are read by the write, so neither side stalls.
  std::string commands;
  for (const int32_t number : numbers) commands += "HEAD " + std::to_string(number) + "\r\n";
  linkStartReply(session.link);
  if (!linkWrite(session.link, commands)) return lose(session);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // Each reply has its own time, from the end of the one before it: the
    // server works on one after another.
    if (i > 0) linkStartReply(session.link);
    NntpStatus status;
    if (!readStatus(session, status)) return false;
    ArticleHead head;
    if (status.code == 423 || status.code == 430) {
      take(i, head);
      continue;
    }
    if (status.code == 480) return fail(session, loginProblem(session, status));
    if (status.code != 221)
      return fail(session, "HEAD " + std::to_string(numbers[i]) + " was answered " +
                               quoted(session, status));
    std::string& bytes = head.bytes;
    const bool read = readBlock(session, maxOctets, [&](const std::string& line, bool) {
      if (bytes.size() < maxOctets) bytes.append(line).append("\r\n");
      return true;
    });
    if (!read) return false;
    bytes.append("\r\n");
    if (bytes.size() > maxOctets) bytes.resize(maxOctets);
    head.found = true;
    take(i, head);
  }
  return true;
}

bool nntpHeads(NntpSession& session, const std::vector<int32_t>& numbers, std::size_t maxOctets,
               std::vector<ArticleHead>& heads) {
  heads.assign(numbers.size(), ArticleHead());
  return nntpEachHead(session, numbers, maxOctets,
                      [&](std::size_t i, ArticleHead& head) { heads[i] = std::move(head); });
}

NntpResult nntpArticle(NntpSession& session, int32_t number, std::string& wireText) {
  return fetchArticleReconnecting(session, std::to_string(number), wireText);
}

NntpResult nntpArticleById(NntpSession& session, const std::string& messageId,
                           std::string& wireText) {
  // Only a well-formed Message-ID is sent: one holding a line end or a blank
  // would be another command, or another argument, to the server. A text
  // that is none names no article; the connection stays as it is.
  std::string id;
  std::string problem;
  if (!parseMessageId(messageId, id, problem) || id != messageId) {
    refuse(session, "not a Message-ID, not sent: " + problem);
    return NntpResult::Missing;
  }
  return fetchArticleReconnecting(session, id, wireText);
}

NntpResult nntpPost(NntpSession& session, const std::vector<std::string>& lines) {
  NntpStatus status;
  if (!commandLoggedIn(session, "POST", status)) return NntpResult::Failed;
  if (status.code != 340) {
    refuse(session, "the server refused POST: " + quoted(session, status));
    return NntpResult::Failed;
  }
  std::string text;
  for (const std::string& line : lines) {
    if (line.starts_with(".")) text += ".";
    text += line + "\r\n";
  }
  text += ".\r\n";
  linkStartReply(session.link);
  if (!linkWrite(session.link, text)) {
    lose(session);
    return NntpResult::Failed;
  }
  // A link that fails here leaves it unknown whether the server took the
  // article: it is not sent again, and the log says so.
  if (!readStatus(session, status)) {
    session.problem =
        "no answer to the article, which may have reached the server: " + session.problem;
    return NntpResult::Failed;
  }
  if (status.code != 240) {
    refuse(session, "the server refused the article: " + quoted(session, status));
    return NntpResult::Failed;
  }
  return NntpResult::Ok;
}

void nntpQuit(NntpSession& session) {
  if (session.link.fd >= 0) {
    // The reply is not needed; the wait for it is kept short.
    session.link.timeoutMs = std::min(session.link.timeoutMs, 2000);
    NntpStatus status;
    command(session, "QUIT", status);
  }
  linkClose(session.link);
  session.group.clear();
}
