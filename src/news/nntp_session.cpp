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

namespace {

/// A problem text fit for the log: the password (should a server echo it)
/// masked, control characters shown as "?".
std::string loggable(const NntpSession& session, std::string text) {
  const std::string& password = session.settings.password;
  if (!password.empty()) {
    for (std::size_t at = text.find(password); at != std::string::npos;
         at = text.find(password, at + 3))
      text.replace(at, password.size(), "***");
  }
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

/// A failure after which the connection cannot be used: it is closed. The
/// reply of a server that cannot be trusted leaves it out of step too.
bool fail(NntpSession& session, const std::string& problem) {
  session.problem = loggable(session, problem);
  session.lost = false;
  session.stopped = false;
  linkClose(session.link);
  return false;
}

/// A failure of the link itself (closed, timed out, stopped): the connection
/// is closed; a reconnect may help only when the server closed it.
bool lose(NntpSession& session) {
  const LinkFault fault = session.link.fault;
  fail(session, session.link.problem);
  session.lost = fault == LinkFault::Closed || fault == LinkFault::Other;
  session.stopped = fault == LinkFault::Stopped;
  return false;
}

/// A reply that refuses a request while the connection stays usable.
bool refuse(NntpSession& session, const std::string& problem) {
  session.problem = loggable(session, problem);
  session.lost = false;
  session.stopped = false;
  return false;
}

/// Octets of a reply's text the log keeps.
constexpr std::size_t QuotedOctets = 100;

/// The reply's words for the log: its code and text, the password masked
/// before the text is cut short (a cut would leave part of it unmasked).
std::string quoted(const NntpSession& session, const NntpStatus& status) {
  return "\"" + std::to_string(status.code) + " " +
         loggable(session, status.text).substr(0, QuotedOctets) + "\"";
}

/// Reads one status line; false when the link fails or the line is not one.
bool readStatus(NntpSession& session, NntpStatus& status) {
  std::string line;
  const LinkLine read = linkReadLine(session.link, line, MaxStatusLineOctets, MaxStatusLineOctets);
  if (read == LinkLine::Failed) return lose(session);
  if (read != LinkLine::Whole)
    return fail(session, "the server's reply line is longer than NNTP allows");
  if (!parseStatusLine(line, status))
    return fail(session, "the server's reply is not an NNTP status line");
  return true;
}

/// Sends one command line and reads its status line; its whole reply (a
/// block after the status line too) must come within the link's timeout.
bool command(NntpSession& session, const std::string& text, NntpStatus& status) {
  linkStartReply(session.link);
  if (!linkWrite(session.link, text + "\r\n")) return lose(session);
  return readStatus(session, status);
}

/// Reads a multi-line block to its end, handing each line (cut to keepOctets)
/// to `take` with whether it was cut. False when the link fails or `take`
/// says so. The reply's deadline bounds its time; what `take` keeps, its size.
template <typename Take>
bool readBlock(NntpSession& session, std::size_t keepOctets, Take take) {
  std::string line;
  while (true) {
    const LinkLine read = linkReadLine(session.link, line, keepOctets);
    if (read == LinkLine::Failed) return lose(session);
    if (read == LinkLine::Whole && isBlockEnd(line)) return true;
    if (!take(line, read != LinkLine::Whole)) return false;
  }
}

/// A reply that says the server wants a login (or refuses the one given).
std::string loginProblem(const NntpSession& session, const NntpStatus& status) {
  if (session.settings.user.empty())
    return "the server wants a login (" + quoted(session, status) +
           "): set nntpuser and nntppassfile";
  return "the server refused the login as " + session.settings.user + " (" +
         quoted(session, status) + ")";
}

bool logIn(NntpSession& session) {
  NntpStatus status;
  if (!command(session, "AUTHINFO USER " + session.settings.user, status)) return false;
  if (status.code == 381) {
    // The password goes out only here and is never part of a problem text.
    if (!command(session, "AUTHINFO PASS " + session.settings.password, status)) return false;
  }
  if (status.code != 281) return fail(session, loginProblem(session, status));
  return true;
}

/// A command that may be refused for want of a login: the login is made (when
/// a user is set) and the command sent again.
bool commandLoggedIn(NntpSession& session, const std::string& text, NntpStatus& status) {
  if (!command(session, text, status)) return false;
  if (status.code != 480) return true;
  if (session.settings.user.empty()) return fail(session, loginProblem(session, status));
  if (!logIn(session)) return false;
  return command(session, text, status);
}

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

/// The first word of a capability line, in capitals.
std::string capabilityName(const std::string& line) {
  std::string name = line.substr(0, line.find(' '));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

/// CAPABILITIES (RFC 3977 5.2): `modeReader` says whether MODE READER must be
/// sent, true for a server that does not know the command. False when the
/// link fails.
bool askCapabilities(NntpSession& session, bool& modeReader) {
  NntpStatus status;
  if (!command(session, "CAPABILITIES", status)) return false;
  modeReader = true;
  if (status.code != 101) return true;
  bool switches = false;
  bool reads = false;
  const bool read = readBlock(session, MaxStatusLineOctets, [&](const std::string& line, bool) {
    const std::string name = capabilityName(line);
    switches = switches || name == "MODE-READER";
    reads = reads || name == "READER";
    return true;
  });
  if (!read) return false;
  modeReader = switches && !reads;
  return true;
}

}  // namespace

bool nntpConnect(NntpSession& session, const NntpSettings& settings) {
  session.settings = settings;
  session.group.clear();
  session.useXover = false;
  session.problem.clear();
  if (!linkOpen(session.link, settings.address, settings.link)) return lose(session);
  NntpStatus status;
  if (!readStatus(session, status)) return false;
  if (status.code != 200 && status.code != 201)
    return fail(session, "the server refused the connection: " + quoted(session, status));
  // MODE READER costs a round trip and may not be pipelined: it is sent only
  // to a server whose capabilities say it must be (MODE-READER without
  // READER), or that does not know CAPABILITIES. A server that is a reader
  // only may not know MODE READER (500); one that wants the login first says
  // 480, and the login comes first then.
  bool modeReader = true;
  if (!askCapabilities(session, modeReader)) return false;
  if (modeReader) {
    if (!command(session, "MODE READER", status)) return false;
    if (status.code == 502)
      return fail(session, "the server refused reader mode: " + quoted(session, status));
  }
  if (!settings.user.empty()) {
    if (!logIn(session)) return false;
    if (modeReader && status.code == 480 && !command(session, "MODE READER", status)) return false;
  }
  return true;
}

NntpResult nntpGroup(NntpSession& session, const std::string& group, GroupRange& range) {
  NntpStatus status;
  if (!commandLoggedIn(session, "GROUP " + group, status)) return NntpResult::Failed;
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
  if (status.code == 423 || status.code == 420) return true;
  if (status.code != 224)
    return refuse(session, "OVER " + range + " was answered " + quoted(session, status));
  // One entry for each number at most: more cannot be true, and would grow
  // without end (lines passed over cost time only, which the deadline bounds).
  const std::size_t most = static_cast<std::size_t>(high - low + 1);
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
    return fail(session, "the server's overview of " + range + " holds more than " +
                             std::to_string(most) + " lines");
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

bool nntpEachHead(NntpSession& session, const std::vector<int32_t>& numbers, std::size_t maxOctets,
                  const std::function<void(std::size_t, ArticleHead&)>& take) {
  if (numbers.empty()) return true;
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
