// The link to a news server. The socket is non-blocking from the start, so
// that connecting, the TLS handshake, every read and every write wait in
// poll() until the reply's deadline and never longer. The wait is cut into
// slices of StopLookMs: between them, and before every read, a signal the
// program recorded (the caller hung up) or the stop question (a key) ends it,
// since a server that sends steadily never lets a wait be interrupted.
//
// GnuTLS is loaded (dlopen) when the first TLS link is made: linked in, it
// and the ten libraries it needs would be mapped and initialised at every
// start, some 3 ms and 2.7 MiB for every caller, also where news comes
// from the spool or over plain NNTP.
#include "news/news_link.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#if VANTREL_HAVE_GNUTLS
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#endif
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "platform/fatal.h"

namespace {

/// Bytes asked for in one read.
constexpr std::size_t ReadChunk = 16384;

#if VANTREL_HAVE_GNUTLS
/// The shared object of the GnuTLS 3 ABI the header describes.
constexpr const char* GnutlsLibrary = "libgnutls.so.30";

/// The GnuTLS functions the link uses, once loaded.
struct Gnutls {
  void* handle = nullptr;  ///< the loaded library; null until loaded
  decltype(&gnutls_certificate_allocate_credentials) allocateCredentials = nullptr;
  decltype(&gnutls_certificate_set_x509_trust_file) trustFile = nullptr;
  decltype(&gnutls_certificate_set_x509_system_trust) systemTrust = nullptr;
  decltype(&gnutls_certificate_free_credentials) freeCredentials = nullptr;
  decltype(&gnutls_init) init = nullptr;
  decltype(&gnutls_deinit) deinit = nullptr;
  decltype(&gnutls_set_default_priority) defaultPriority = nullptr;
  decltype(&gnutls_credentials_set) setCredentials = nullptr;
  decltype(&gnutls_server_name_set) serverName = nullptr;
  decltype(&gnutls_session_set_verify_cert) verifyCert = nullptr;
  decltype(&gnutls_transport_set_int2) transport = nullptr;
  decltype(&gnutls_handshake) handshake = nullptr;
  decltype(&gnutls_record_get_direction) direction = nullptr;
  decltype(&gnutls_session_get_verify_cert_status) verifyStatus = nullptr;
  decltype(&gnutls_certificate_verification_status_print) statusPrint = nullptr;
  decltype(&gnutls_certificate_type_get) certificateType = nullptr;
  decltype(&gnutls_strerror) errorText = nullptr;
  decltype(&gnutls_error_is_fatal) isFatal = nullptr;
  decltype(&gnutls_record_check_pending) pending = nullptr;
  decltype(&gnutls_record_recv) receive = nullptr;
  decltype(&gnutls_record_send) send = nullptr;
  decltype(&gnutls_bye) bye = nullptr;
  gnutls_free_function* release = nullptr;  ///< the library's gnutls_free
};

Gnutls gnutls;

template <typename Function>
bool bindSymbol(Function& function, const char* name) {
  function = reinterpret_cast<Function>(::dlsym(gnutls.handle, name));
  return function != nullptr;
}

/// Loads GnuTLS on first use; false, with the reason, when it cannot be.
bool loadGnutls(std::string& problem) {
  if (gnutls.handle != nullptr) return true;
  gnutls.handle = ::dlopen(GnutlsLibrary, RTLD_NOW | RTLD_LOCAL);
  if (gnutls.handle == nullptr) {
    problem = std::string("TLS: ") + GnutlsLibrary + " cannot be loaded: " + ::dlerror();
    return false;
  }
  Gnutls& g = gnutls;
  const bool bound = bindSymbol(g.allocateCredentials, "gnutls_certificate_allocate_credentials") &&
                     bindSymbol(g.trustFile, "gnutls_certificate_set_x509_trust_file") &&
                     bindSymbol(g.systemTrust, "gnutls_certificate_set_x509_system_trust") &&
                     bindSymbol(g.freeCredentials, "gnutls_certificate_free_credentials") &&
                     bindSymbol(g.init, "gnutls_init") && bindSymbol(g.deinit, "gnutls_deinit") &&
                     bindSymbol(g.defaultPriority, "gnutls_set_default_priority") &&
                     bindSymbol(g.setCredentials, "gnutls_credentials_set") &&
                     bindSymbol(g.serverName, "gnutls_server_name_set") &&
                     bindSymbol(g.verifyCert, "gnutls_session_set_verify_cert") &&
                     bindSymbol(g.transport, "gnutls_transport_set_int2") &&
                     bindSymbol(g.handshake, "gnutls_handshake") &&
                     bindSymbol(g.direction, "gnutls_record_get_direction") &&
                     bindSymbol(g.verifyStatus, "gnutls_session_get_verify_cert_status") &&
                     bindSymbol(g.statusPrint, "gnutls_certificate_verification_status_print") &&
                     bindSymbol(g.certificateType, "gnutls_certificate_type_get") &&
                     bindSymbol(g.errorText, "gnutls_strerror") &&
                     bindSymbol(g.isFatal, "gnutls_error_is_fatal") &&
                     bindSymbol(g.pending, "gnutls_record_check_pending") &&
                     bindSymbol(g.receive, "gnutls_record_recv") &&
                     bindSymbol(g.send, "gnutls_record_send") && bindSymbol(g.bye, "gnutls_bye") &&
                     bindSymbol(g.release, "gnutls_free");
  if (!bound) {
    problem = std::string("TLS: ") + GnutlsLibrary + " lacks a function: " + ::dlerror();
    ::dlclose(gnutls.handle);
    gnutls = Gnutls();
    return false;
  }
  return true;
}

#else
/// A build without the GnuTLS headers makes no TLS link.
bool loadGnutls(std::string& problem) {
  problem =
      "TLS: this vantrel was built without GnuTLS (libgnutls28-dev); build it with it for TLS";
  return false;
}
#endif

bool fail(NewsLink& link, const std::string& problem, LinkFault fault = LinkFault::Other) {
  link.problem = problem;
  link.fault = fault;
  return false;
}

long long nowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/// Least time between two stop questions: a read of the server comes every
/// few microseconds while a reply streams in, and a key needs no faster look.
constexpr long long StopAskMs = 5;

/// False, with the reason, when a recorded signal or the stop question ends the wait.
bool mayGoOn(NewsLink& link) {
  if (pendingSignal() != 0) return fail(link, "interrupted by a signal", LinkFault::Signal);
  if (link.stopWanted == nullptr) return true;
  const long long now = nowMs();
  if (now - link.lastAskMs < StopAskMs) return true;
  link.lastAskMs = now;
  if (link.stopWanted()) return fail(link, "stopped by the caller", LinkFault::Stopped);
  return true;
}

/// Waits until fd is ready for `events`, at most until the reply's deadline
/// (or the link's timeout from now, when none is set), looking for a signal
/// and asking the stop question between slices. False, with the reason, when
/// it is not ready.
bool waitFor(NewsLink& link, short events) {
  const long long deadline = link.deadlineMs > 0 ? link.deadlineMs : nowMs() + link.timeoutMs;
  while (true) {
    if (!mayGoOn(link)) return false;
    pollfd entry{link.fd, events, 0};
    const long long left = deadline - nowMs();
    if (left <= 0)
      return fail(link, "no answer within " + std::to_string(link.timeoutMs / 1000) + " seconds",
                  LinkFault::TimedOut);
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, StopLookMs)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR)
      return fail(link, std::string("waiting: ") + std::strerror(errno));
  }
}

/// Connects one resolved address within the timeout; the socket on success.
int connectOne(NewsLink& link, const addrinfo& address) {
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
  if (fd < 0) {
    fail(link, std::string("socket: ") + std::strerror(errno));
    return -1;
  }
  link.fd = fd;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      fail(link, std::strerror(errno));
    } else if (waitFor(link, POLLOUT)) {
      int error = 0;
      socklen_t size = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      if (error == 0) return fd;
      fail(link, std::strerror(error));
    }
    ::close(fd);
    link.fd = -1;
    return -1;
  }
  return fd;
}

bool connectAddress(NewsLink& link, const NewsAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
  if (status != 0) return fail(link, "looking up " + address.host + ": " + ::gai_strerror(status));
  for (addrinfo* entry = found; entry != nullptr && link.fd < 0; entry = entry->ai_next)
    connectOne(link, *entry);
  ::freeaddrinfo(found);
  if (link.fd < 0)
    return fail(link, "connecting to " + newsAddressText(address) + ": " + link.problem);
  const int on = 1;
  // Commands are short and each waits for its reply: send them at once.
  ::setsockopt(link.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

#if VANTREL_HAVE_GNUTLS
bool isIpAddress(const std::string& host) {
  in6_addr any{};
  return ::inet_pton(AF_INET, host.c_str(), &any) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &any) == 1;
}

/// Why the handshake's certificate check failed, in GnuTLS's words.
std::string verifyProblem(gnutls_session_t session) {
  const unsigned status = gnutls.verifyStatus(session);
  gnutls_datum_t text{};
  std::string problem = "the server's certificate is not trusted";
  if (gnutls.statusPrint(status, gnutls.certificateType(session), &text, 0) == 0) {
    problem += ": " + std::string(reinterpret_cast<const char*>(text.data), text.size);
    (*gnutls.release)(text.data);
  }
  return problem;
}

bool startTls(NewsLink& link, const NewsAddress& address, const NewsLinkOptions& options) {
  std::string problem;
  if (!loadGnutls(problem)) return fail(link, problem);
  if (gnutls.allocateCredentials(&link.trust) != GNUTLS_E_SUCCESS)
    return fail(link, "TLS: cannot allocate credentials");
  if (!options.caFile.empty()) {
    const int count = gnutls.trustFile(link.trust, options.caFile.c_str(), GNUTLS_X509_FMT_PEM);
    if (count <= 0)
      return fail(link, "TLS: the CA file " + options.caFile + " holds no certificate");
  } else if (gnutls.systemTrust(link.trust) < 0) {
    return fail(link, "TLS: the system's trusted certificates cannot be loaded");
  }
  if (gnutls.init(&link.tls, GNUTLS_CLIENT | GNUTLS_NONBLOCK) != GNUTLS_E_SUCCESS) {
    link.tls = nullptr;
    return fail(link, "TLS: cannot start a session");
  }
  gnutls.defaultPriority(link.tls);
  gnutls.setCredentials(link.tls, GNUTLS_CRD_CERTIFICATE, link.trust);
  if (!isIpAddress(address.host))
    gnutls.serverName(link.tls, GNUTLS_NAME_DNS, address.host.data(), address.host.size());
  // The chain must lead to a trusted certificate and name this host.
  gnutls.verifyCert(link.tls, address.host.c_str(), 0);
  gnutls.transport(link.tls, link.fd, link.fd);
  while (true) {
    const int status = gnutls.handshake(link.tls);
    if (status == GNUTLS_E_SUCCESS) return true;
    if (status == GNUTLS_E_AGAIN || status == GNUTLS_E_INTERRUPTED) {
      if (!waitFor(link, gnutls.direction(link.tls) == 0 ? POLLIN : POLLOUT))
        return fail(link, "TLS handshake: " + link.problem);
      continue;
    }
    if (status == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR)
      return fail(link, verifyProblem(link.tls));
    if (gnutls.isFatal(status))
      return fail(link, std::string("TLS handshake: ") + gnutls.errorText(status));
  }
}

#else
bool startTls(NewsLink& link, const NewsAddress&, const NewsLinkOptions&) {
  std::string problem;
  loadGnutls(problem);
  return fail(link, problem);
}
#endif

/// Appends what the server sends next to the input; false when it closed the
/// link, a wait ran out or the read failed.
bool receive(NewsLink& link) {
  if (link.fd < 0) return fail(link, "not connected");
  if (link.inputStart > 0 && link.inputStart * 2 >= link.input.size()) {
    link.input.erase(0, link.inputStart);
    link.inputStart = 0;
  }
  char chunk[ReadChunk];
  while (true) {
    if (!mayGoOn(link)) return false;
#if VANTREL_HAVE_GNUTLS
    if (link.tls == nullptr || gnutls.pending(link.tls) == 0) {
      if (!waitFor(link, POLLIN)) return false;
    }
#else
    if (!waitFor(link, POLLIN)) return false;
#endif
    // Replies to pipelined commands come as many small writes, which the
    // server's Nagle holds back until the last one is acknowledged: a delayed
    // acknowledgement here would stall each batch by some 40 ms. Linux turns
    // quick acknowledgements off again by itself, so they are asked for at
    // every read.
    const int quick = 1;
    ::setsockopt(link.fd, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
    ssize_t got = 0;
#if VANTREL_HAVE_GNUTLS
    if (link.tls != nullptr) {
      got = gnutls.receive(link.tls, chunk, sizeof chunk);
      if (got == GNUTLS_E_AGAIN || got == GNUTLS_E_INTERRUPTED) continue;
      if (got < 0)
        return fail(link, std::string("TLS: ") + gnutls.errorText(static_cast<int>(got)));
    } else
#endif
    {
      got = ::recv(link.fd, chunk, sizeof chunk, 0);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      // A reset is the server closing too, abruptly (as when it closes
      // with a request it has not read).
      if (got < 0 && (errno == ECONNRESET || errno == EPIPE))
        return fail(link, std::string("the server closed the connection: ") + std::strerror(errno),
                    LinkFault::Closed);
      if (got < 0) return fail(link, std::string("reading: ") + std::strerror(errno));
    }
    if (got == 0) return fail(link, "the server closed the connection", LinkFault::Closed);
    link.input.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

/// Most octets of reply a write takes in while it waits for the socket: a
/// server that answers while it is still being sent to is read meanwhile, so
/// neither side stalls on a full buffer; past this the write only waits.
constexpr std::size_t MostTakenWhileWriting = 8 * 1024 * 1024;

/// Waits until the socket takes more bytes, reading what the server sends
/// meanwhile into the input (up to MostTakenWhileWriting). False, with the
/// reason, when the wait fails.
bool waitToWrite(NewsLink& link) {
  while (true) {
    const bool mayRead = link.input.size() - link.inputStart < MostTakenWhileWriting;
    if (!waitFor(link, mayRead ? POLLOUT | POLLIN : POLLOUT)) return false;
    pollfd entry{link.fd, static_cast<short>(mayRead ? POLLOUT | POLLIN : POLLOUT), 0};
    if (::poll(&entry, 1, 0) < 0 && errno != EINTR)
      return fail(link, std::string("waiting: ") + std::strerror(errno));
    if ((entry.revents & POLLOUT) != 0) return true;
    if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !receive(link)) return false;
  }
}

}  // namespace

NewsLink::~NewsLink() { linkClose(*this); }

bool linkOpen(NewsLink& link, const NewsAddress& address, const NewsLinkOptions& options) {
  linkClose(link);
  link.timeoutMs = options.timeoutMs;
  link.stopWanted = options.stopWanted;
  link.problem.clear();
  link.fault = LinkFault::None;
  // Connecting and the handshake are one reply's time.
  linkStartReply(link);
  if (!connectAddress(link, address)) return false;
  if (address.tls && !startTls(link, address, options)) {
    const std::string problem = link.problem;
    linkClose(link);
    link.problem = problem;
    return false;
  }
  return true;
}

void linkStartReply(NewsLink& link) { link.deadlineMs = nowMs() + link.timeoutMs; }

LinkLine linkReadLine(NewsLink& link, std::string& line, std::size_t keepOctets,
                      std::size_t limitOctets) {
  line.clear();
  // The octets before the LF: the first keepOctets + 1 of them are kept, so
  // that a CR ending a line of exactly keepOctets is known as the line end's.
  std::size_t total = 0;
  char last = '\0';
  while (true) {
    const std::size_t end = link.input.find('\n', link.inputStart);
    const std::size_t stop = end == std::string::npos ? link.input.size() : end;
    const std::size_t available = stop - link.inputStart;
    const std::size_t room = keepOctets + 1 > line.size() ? keepOctets + 1 - line.size() : 0;
    line.append(link.input, link.inputStart, available < room ? available : room);
    if (available > 0) last = link.input[stop - 1];
    total += available;
    link.inputStart = stop;
    if (end != std::string::npos) {
      link.inputStart = end + 1;
      const std::size_t length = last == '\r' ? total - 1 : total;
      line.resize(length < keepOctets ? length : keepOctets);
      if (length > limitOctets) return LinkLine::TooLong;
      return length > keepOctets ? LinkLine::Cut : LinkLine::Whole;
    }
    // Past the limit (a CR of the line end allowed for): nothing more is read.
    if (limitOctets != static_cast<std::size_t>(-1) && total > limitOctets + 1) {
      line.resize(line.size() < keepOctets ? line.size() : keepOctets);
      return LinkLine::TooLong;
    }
    if (!receive(link)) return LinkLine::Failed;
  }
}

bool linkWrite(NewsLink& link, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (link.fd < 0) return fail(link, "not connected");
    ssize_t sent = 0;
#if VANTREL_HAVE_GNUTLS
    if (link.tls != nullptr) {
      sent = gnutls.send(link.tls, bytes.data() + done, bytes.size() - done);
      if (sent == GNUTLS_E_AGAIN || sent == GNUTLS_E_INTERRUPTED) {
        if (!waitToWrite(link)) return false;
        continue;
      }
      if (sent < 0)
        return fail(link, std::string("TLS: ") + gnutls.errorText(static_cast<int>(sent)));
    } else
#endif
    {
      sent = ::send(link.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (!waitToWrite(link)) return false;
        continue;
      }
      if (sent < 0 && (errno == ECONNRESET || errno == EPIPE))
        return fail(link, std::string("writing: ") + std::strerror(errno), LinkFault::Closed);
      if (sent < 0) return fail(link, std::string("writing: ") + std::strerror(errno));
    }
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

void linkClose(NewsLink& link) {
#if VANTREL_HAVE_GNUTLS
  if (link.tls != nullptr) {
    if (link.fd >= 0) gnutls.bye(link.tls, GNUTLS_SHUT_WR);  // non-blocking: sent if it can be
    gnutls.deinit(link.tls);
    link.tls = nullptr;
  }
  if (link.trust != nullptr) {
    gnutls.freeCredentials(link.trust);
    link.trust = nullptr;
  }
#endif
  if (link.fd >= 0) ::close(link.fd);
  link.fd = -1;
  link.input.clear();
  link.inputStart = 0;
}
