// The plumbing of an NNTP session's requests (news/nntp_session.h): one
// command and its status line, a multi-line block read to its end, the
// failures that close the connection or leave it usable, and the login.
#pragma once

#include <string>

#include "news/nntp_reply.h"
#include "news/nntp_session.h"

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
