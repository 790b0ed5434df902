// The byte stream to a news server: a TCP connection, with TLS through GnuTLS
// when the address asks for it (the certificate checked against the system's
// trust store or a named CA file, and against the host name), read as lines.
// Every wait for the server ends after the link's timeout.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "news/news_address.h"

struct gnutls_session_int;
struct gnutls_certificate_credentials_st;

/// How a link is made.
struct NewsLinkOptions {
  int timeoutMs = 30000;  ///< the longest wait for the server, each time
  std::string caFile;     ///< host path of the CA certificates (PEM) TLS trusts; empty: the system's
};

/// An open (or closed) link. Closed by linkClose or its destructor.
struct NewsLink {
  int fd = -1;                                          ///< the connected socket; -1 when closed
  gnutls_session_int* tls = nullptr;                    ///< the TLS session on fd, when TLS is used
  gnutls_certificate_credentials_st* trust = nullptr;   ///< the certificates the session trusts
  int timeoutMs = 30000;                                ///< the longest wait for the server
  std::string input;                                    ///< bytes received and not yet taken
  std::size_t inputStart = 0;                           ///< where the untaken part of input begins
  std::string problem;                                  ///< why the last call failed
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
  Whole,   ///< the line, without its line end
  Cut,     ///< the line was longer than asked: its first octets; the rest was read and dropped
  Failed,  ///< the server closed the link, a wait ran out or a read failed (link.problem says which)
};

/// Reads the next line (ended by CR LF, or LF alone) into `line`, keeping at
/// most keepOctets octets of it (the line end not counted).
LinkLine linkReadLine(NewsLink& link, std::string& line, std::size_t keepOctets);

/// Sends every byte; false (link.problem set) when the link fails or a wait runs out.
bool linkWrite(NewsLink& link, std::string_view bytes);

/// Closes the link (ending TLS first, without waiting); safe to repeat.
void linkClose(NewsLink& link);
