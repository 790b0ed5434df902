// The byte stream to a news server: a TCP connection, with TLS through GnuTLS
// when the address asks for it (the certificate checked against the system's
// trust store or a named CA file, and against the host name), read as lines.
// Every wait for the server ends at the present reply's deadline (or, with
// none set, after the link's timeout), at a signal the program recorded, or
// when the link's stop question says so; a line is never read past its limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "news/news_address.h"

struct gnutls_session_int;
struct gnutls_certificate_credentials_st;

/// Asked at every read and at least every StopLookMs of a wait: true ends the wait.
using LinkStopQuestion = bool (*)();

/// Longest time a wait goes without asking the stop question and looking for a signal.
inline constexpr int StopLookMs = 50;

/// How a link is made.
struct NewsLinkOptions {
  int timeoutMs = 30000;  ///< the longest time one reply may take, from its request to its end
  std::string caFile;  ///< host path of the CA certificates (PEM) TLS trusts; empty: the system's
  LinkStopQuestion stopWanted = nullptr;  ///< asked during every wait; null: never asked
};

/// Why the last call on a link failed.
enum class LinkFault {
  None,      ///< it did not
  Closed,    ///< the server closed or reset the connection
  TimedOut,  ///< the reply's deadline passed
  Signal,    ///< a signal the program recorded cut the wait short
  Stopped,   ///< the stop question said so
  Other,     ///< anything else (link.problem says what)
};

/// An open (or closed) link. Closed by linkClose or its destructor.
struct NewsLink {
  int fd = -1;                                         ///< the connected socket; -1 when closed
  gnutls_session_int* tls = nullptr;                   ///< the TLS session on fd, when TLS is used
  gnutls_certificate_credentials_st* trust = nullptr;  ///< the certificates the session trusts
  int timeoutMs = 30000;                               ///< the longest time one reply may take
  long long deadlineMs = 0;  ///< when the present reply's time ends (monotonic ms); 0: none set
  LinkStopQuestion stopWanted = nullptr;  ///< see NewsLinkOptions
  long long lastAskMs = 0;                ///< when the stop question was last asked (monotonic ms)
  LinkFault fault = LinkFault::None;      ///< why the last call failed
  std::string input;                      ///< bytes received and not yet taken
  std::size_t inputStart = 0;             ///< where the untaken part of input begins
  std::string problem;                    ///< why the last call failed
  NewsLink() = default;
  NewsLink(const NewsLink&) = delete;
  NewsLink& operator=(const NewsLink&) = delete;
  ~NewsLink();
};

/// Connects to the address (each of its host's addresses in turn) and, for
/// TLS, completes the handshake with the certificate checks. False, with
/// link.problem set, when no connection can be made or a check fails.
bool linkOpen(NewsLink& link, const NewsAddress& address, const NewsLinkOptions& options);

/// How a line read went.
enum class LinkLine {
  Whole,    ///< the line, without its line end
  Cut,      ///< the line was longer than asked: its first octets; the rest was read and dropped
  TooLong,  ///< the line passed limitOctets: its first octets; the rest is not read (out of step)
  Failed,   ///< the server closed the link, a wait ran out or a read failed (link.problem says
            ///< which)
};

/// Starts the time of one reply: every wait until the next call ends by
/// now + the link's timeout.
void linkStartReply(NewsLink& link);

/// Reads the next line (ended by CR LF, or LF alone) into `line`, keeping at
/// most keepOctets octets of it (the line end not counted); a line longer
/// than limitOctets is read no further.
LinkLine linkReadLine(NewsLink& link, std::string& line, std::size_t keepOctets,
                      std::size_t limitOctets = static_cast<std::size_t>(-1));

/// Sends every byte, taking in what the server answers meanwhile (so that a
/// long pipelined request never stalls on a full buffer); false
/// (link.problem set) when the link fails or a wait runs out.
bool linkWrite(NewsLink& link, std::string_view bytes);

/// Closes the link (ending TLS first, without waiting); safe to repeat.
void linkClose(NewsLink& link);
