// The NNTP floor of opening a group: the least any reader must do to show
// the first selection screen of a group on a news server when it offers the
// lowest-numbered articles first. On one connection (TCP_NODELAY) it reads
// the greeting, asks GROUP, and then writes every HEAD the first screen needs
// (the lowest `count` numbers of the group's range) and QUIT in one write,
// and reads the replies to the end of the connection. It then writes one
// line and ends; the benchmark runner times it to that line, as it times
// vantrel to its first status row.
//
//   bench_nntp_floor HOST:PORT GROUP COUNT
//
// The line written: "nntp floor: <heads> heads, <bytes> bytes".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "bench_nntp_floor: %s\n", message.c_str());
  std::exit(1);
}

/// A connected socket to "host:port" (a numeric IPv4 address).
int connectTo(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) fail("no port in " + address);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(std::atoi(address.c_str() + colon + 1)));
  if (::inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr) != 1)
    fail("not an IPv4 address: " + address);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  if (fd < 0 || ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0 ||
      ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
    fail("cannot connect to " + address + ": " + std::strerror(errno));
  return fd;
}

/// The received bytes of the connection, read as far as needed.
struct Input {
  int fd;
  std::string data;     ///< read and not yet taken
  long long total = 0;  ///< every byte read
  bool ended = false;   ///< the server closed the connection
  bool more() {
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) fail(std::string("read: ") + std::strerror(errno));
    if (got == 0) ended = true;
    data.append(buffer, static_cast<std::size_t>(got));
    total += got;
    return got > 0;
  }
  /// The next line, without its CR LF.
  std::string line() {
    std::size_t end;
    while ((end = data.find("\r\n")) == std::string::npos)
      if (!more()) fail("the connection ended within a reply line");
    std::string text = data.substr(0, end);
    data.erase(0, end + 2);
    return text;
  }
};

void writeAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) fail(std::string("write: ") + std::strerror(errno));
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: bench_nntp_floor HOST:PORT GROUP COUNT");
  const long count = std::strtol(argv[3], nullptr, 10);
  Input in{connectTo(argv[1]), {}};
  const std::string greeting = in.line();
  if (greeting.rfind("200", 0) != 0 && greeting.rfind("201", 0) != 0) fail("greeting: " + greeting);
  writeAll(in.fd, std::string("GROUP ") + argv[2] + "\r\n");
  const std::string group = in.line();
  long articles = 0, low = 0, high = 0;
  if (std::sscanf(group.c_str(), "211 %ld %ld %ld", &articles, &low, &high) != 3)
    fail("GROUP: " + group);
  std::string heads;
  for (long n = low; n <= high && n < low + count; ++n)
    heads += "HEAD " + std::to_string(n) + "\r\n";
  writeAll(in.fd, heads + "QUIT\r\n");
  // Counted by their status lines: a reply line "221 ..." after a line ".".
  // The lines are scanned in place; only an unfinished last line is kept.
  long headsRead = 0;
  bool atStatus = true;
  do {
    std::size_t at = 0;
    for (std::size_t end; (end = in.data.find("\r\n", at)) != std::string::npos; at = end + 2) {
      if (atStatus) {
        if (in.data.compare(at, 4, "221 ") == 0) {
          ++headsRead;
          atStatus = false;
        }
      } else if (end == at + 1 && in.data[at] == '.') {
        atStatus = true;
      }
    }
    in.data.erase(0, at);
  } while (in.more());
  ::close(in.fd);
  char line[96];
  const int length = std::snprintf(line, sizeof line, "nntp floor: %ld heads, %lld bytes\r\n",
                                   headsRead, in.total);
  return ::write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) == length ? 0 : 1;
}
