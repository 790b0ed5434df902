// Takes a news server text apart. The forms:
//   news.example.com            port 119, plain
//   news.example.com:8119       that port, plain
//   news.example.com:563        port 563, TLS
//   nntps://news.example.com    port 563, TLS (nntps://host:port: that port)
//   nntp://news.example.com     port 119, plain
//   [2001:db8::1]:119           an IPv6 address in brackets
#include "news/news_address.h"

#include <arpa/inet.h>

#include <cstdint>

#include "base/string_utils.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

/// Letters, digits, "-", "." and "_": what a host name or IPv4 address holds.
bool isHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

/// Hex digits, ":" and "." (an embedded IPv4 part): what an IPv6 address holds.
bool isIpv6Character(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
         c == '.';
}

bool allOf(std::string_view text, bool (*test)(char)) {
  for (char c : text)
    if (!test(c)) return false;
  return true;
}

}  // namespace

bool parseNewsAddress(std::string_view text, NewsAddress& address, std::string& problem) {
  NewsAddress parsed;
  std::string_view rest = text;
  bool schemeTls = false;
  if (startsWith(rest, "nntps://")) {
    schemeTls = true;
    rest.remove_prefix(8);
  } else if (startsWith(rest, "nntp://")) {
    rest.remove_prefix(7);
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);

  std::string_view host;
  std::string_view port;
  if (startsWith(rest, "[")) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      problem = "an IPv6 address must end with \"]\"";
      return false;
    }
    host = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    if (!rest.empty() && rest[0] != ':') {
      problem = "only \":port\" may follow the address";
      return false;
    }
    if (!host.empty() && !allOf(host, isIpv6Character)) {
      problem = "the IPv6 address holds a character no address has";
      return false;
    }
  } else {
    const std::size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
    if (!allOf(host, isHostNameCharacter)) {
      problem = "the host name holds a character no host name has";
      return false;
    }
  }
  if (host.empty()) {
    problem = "no host is named";
    return false;
  }
  if (!rest.empty()) {
    port = rest.substr(1);
    int64_t number = 0;
    if (!parseDecimal(port, 65535, number) || number < 1) {
      problem = "the port must be a number from 1 to 65535";
      return false;
    }
    parsed.port = std::to_string(number);
  } else if (schemeTls) {
    parsed.port = NntpsPort;
  }
  parsed.host = std::string(host);
  parsed.tls = schemeTls || parsed.port == NntpsPort;
  address = parsed;
  return true;
}

std::string newsAddressText(const NewsAddress& address) {
  const bool ipv6 = address.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + address.port;
}

bool isLoopbackHost(const std::string& host) {
  std::string name = host;
  if (!name.empty() && name.back() == '.') name.pop_back();
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (name == "localhost" || (name.size() > 10 && name.ends_with(".localhost"))) return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, name.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}
