// The plumbing of an NNTP session's requests.
#include "news/nntp_exchange.h"

#include <cctype>

namespace nntp {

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
  if (!settleConnect(session)) return false;
  linkStartReply(session.link);
  if (!linkWrite(session.link, text + "\r\n")) return lose(session);
  return readStatus(session, status);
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

bool passOverReply(NntpSession& session) {
  NntpStatus status;
  if (!readStatus(session, status)) return false;
  // The replies with a block: 101 CAPABILITIES, 2xx of LIST, OVER, HEAD,
  // ARTICLE, BODY, LISTGROUP (211 of GROUP has none).
  const bool block = status.code == 101 || status.code == 215 || status.code == 224 ||
                     status.code == 225 || (status.code >= 220 && status.code <= 222) ||
                     status.code == 230 || status.code == 231;
  if (!block) return true;
  return readBlock(session, MaxStatusLineOctets, [](const std::string&, bool) { return true; });
}

namespace {

/// The first word of a capability line, in capitals.
std::string capabilityName(const std::string& line) {
  std::string name = line.substr(0, line.find(' '));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

bool readCapabilities(NntpSession& session, bool& modeReader) {
  NntpStatus status;
  if (!readStatus(session, status)) return false;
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

bool askReaderMode(NntpSession& session) {
  NntpStatus status;
  if (!command(session, "MODE READER", status)) return false;
  if (status.code == 502)
    return fail(session, "the server refused reader mode: " + quoted(session, status));
  return true;
}

bool settleConnect(NntpSession& session) {
  if (!session.capabilitiesPending) return true;
  session.capabilitiesPending = false;
  linkStartReply(session.link);
  bool modeReader = true;
  if (!readCapabilities(session, modeReader)) return false;
  return !modeReader || askReaderMode(session);
}

}  // namespace nntp
