// The session record of an NNTP reader (news/nntp_session.h makes the
// requests) and the plumbing of its requests: one command and its status
// line, a multi-line block read to its end, the failures that close the
// connection or leave it usable, the capabilities and the login.
#pragma once

#include <string>

#include "news/news_address.h"
#include "news/news_link.h"
#include "news/nntp_reply.h"

/// Everything needed to open (and reopen) the session.
struct NntpSettings {
  NewsAddress address;   ///< the server
  NewsLinkOptions link;  ///< the timeout and the TLS trust
  std::string user;      ///< AUTHINFO USER; empty: no login
  std::string password;  ///< AUTHINFO PASS; held only here, never shown or logged
};

/// One session. Its problem text is for the sysop's log and never holds the password.
struct NntpSession {
  NntpSettings settings;  ///< how it was opened
  NewsLink link;          ///< the connection
  bool useXover = false;  ///< the server does not know OVER: XOVER is used
  /// CAPABILITIES was sent at the connect and its reply (reader mode too,
  /// where it asks for it) is read before the next request's: a connect
  /// without a login.
  bool capabilitiesPending = false;
  std::string group;    ///< the group selected on the server; empty: none
  std::string problem;  ///< why the last call failed
  bool lost =
      false;  ///< the last failure lost the connection (closed, reset): reconnecting may help
  bool stopped = false;  ///< the last failure was a wait the link's stop question ended
};

namespace nntp {

/// A problem text fit for the log: the password (should a server echo it)
/// masked, control characters shown as "?".
std::string loggable(const NntpSession& session, std::string text);

/// A failure after which the connection cannot be used: it is closed. The
/// reply of a server that cannot be trusted leaves it out of step too. False.
bool fail(NntpSession& session, const std::string& problem);

/// A failure of the link itself (closed, timed out, stopped): the connection
/// is closed; a reconnect may help only when the server closed it. False.
bool lose(NntpSession& session);

/// A reply that refuses a request while the connection stays usable. False.
bool refuse(NntpSession& session, const std::string& problem);

/// The reply's words for the log: its code and text, the password masked.
std::string quoted(const NntpSession& session, const NntpStatus& status);

/// Reads one status line; false when the link fails or the line is not one.
bool readStatus(NntpSession& session, NntpStatus& status);

/// Sends one command line (the connect settled first) and reads its status
/// line; its whole reply (a block after the status line too) must come
/// within the link's timeout.
bool command(NntpSession& session, const std::string& text, NntpStatus& status);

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

/// Reads a reply that is not wanted (its block too, when one follows a
/// status of 2xx that has one), keeping the connection in step.
bool passOverReply(NntpSession& session);

/// The reply to CAPABILITIES (RFC 3977 5.2): `modeReader` says whether MODE
/// READER must be sent, true for a server that does not know the command.
/// False when the link fails.
bool readCapabilities(NntpSession& session, bool& modeReader);

/// MODE READER; false (the connection closed) when the link fails or the
/// server refuses reader mode (502).
bool askReaderMode(NntpSession& session);

/// Reads the reply to the CAPABILITIES a connect left pending, and asks for
/// reader mode where it says so; at once when nothing is pending. Every
/// request calls it first.
bool settleConnect(NntpSession& session);

/// A reply that says the server wants a login (or refuses the one given).
std::string loginProblem(const NntpSession& session, const NntpStatus& status);

/// AUTHINFO USER and PASS with the session's settings; false (the
/// connection closed) when refused.
bool logIn(NntpSession& session);

/// A command that may be refused for want of a login: the login is made (when
/// a user is set) and the command sent again.
bool commandLoggedIn(NntpSession& session, const std::string& text, NntpStatus& status);

}  // namespace nntp
