// Where the news server is: the text of NNTPSERVER or the static file's
// nntpserver key ("host", "host:port", "[v6 address]:port", "nntps://host")
// taken apart into a host, a port and whether the link is TLS.
#pragma once

#include <string>
#include <string_view>

/// The port of plain NNTP.
inline constexpr const char* NntpPort = "119";
/// The port of NNTP over TLS (RFC 8143).
inline constexpr const char* NntpsPort = "563";

struct NewsAddress {
  std::string host;             ///< a host name or an IP address, without brackets
  std::string port = NntpPort;  ///< decimal, 1 to 65535
  bool tls = false;             ///< nntps://, or port 563
};

/// Parses a server text: an optional "nntp://" or "nntps://", a host (an IPv6
/// address in brackets), an optional ":port" and nothing more (one "/" may
/// end it). False, with `problem` saying why, for an empty host, a character
/// a host name cannot hold, or a port that is not a number from 1 to 65535.
bool parseNewsAddress(std::string_view text, NewsAddress& address, std::string& problem);

/// "host:port" as a log line names the server ("[::1]:119" for IPv6).
std::string newsAddressText(const NewsAddress& address);

/// True when the host is this machine by its name or address: "localhost"
/// (or a name under it), 127.0.0.0/8, ::1 or ::ffff:127.x.y.z. A name that
/// merely resolves there is not taken on trust.
bool isLoopbackHost(const std::string& host);
