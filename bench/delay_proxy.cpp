// A loopback TCP proxy that delays every byte by a fixed time each way, as a
// long network path does, for the news benchmarks. Each connection accepted
// is joined to a new connection to the target (TCP_NODELAY on both sides);
// every chunk read from either side is queued with its own due time (the
// time it was read plus the delay) and written on when that time comes, so
// that data flowing continuously stays continuous, only later. One thread,
// one poll loop, a timed queue per direction: the proxy adds no stall of its
// own beyond the delay (a side that does not take its data holds up only its
// own queue, as a full network path would).
//
//   bench_delay_proxy TARGET_PORT DELAY_MS
//
// Listens on a free loopback port, writes "port <n>\n" to standard output,
// and serves until it is killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "bench_delay_proxy: %s: %s\n", message.c_str(), std::strerror(errno));
  std::exit(1);
}

long long nowUs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

/// A chunk read from one side, to be written to the other at `dueUs`.
struct Chunk {
  long long dueUs;
  std::string bytes;
  std::size_t written = 0;  ///< bytes of it already written on
};

/// One direction of a connection: what was read from `from`, due for `to`.
struct Direction {
  int from = -1;
  int to = -1;
  std::deque<Chunk> queue;  ///< in the order read, so in due order
  bool readEnded = false;   ///< `from` has closed its side
  bool shutDown = false;    ///< the end was passed on to `to`
};

/// A client's connection and its connection to the target.
struct Pair {
  Direction up;    ///< client to server
  Direction down;  ///< server to client
  bool dead = false;
};

void setNoDelay(int fd) {
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int connectTarget(int port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  setNoDelay(fd);
  return fd;
}

/// Reads what `from` has into the queue, due after the delay.
void readSide(Direction& d, long long delayUs) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(d.from, buffer, sizeof buffer);
    if (got > 0) {
      d.queue.push_back(
          Chunk{nowUs() + delayUs, std::string(buffer, static_cast<std::size_t>(got))});
      continue;
    }
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) d.readEnded = true;
    return;
  }
}

/// Writes the chunks that are due; false when `to` has failed.
bool writeDue(Direction& d, long long now) {
  while (!d.queue.empty() && d.queue.front().dueUs <= now) {
    Chunk& c = d.queue.front();
    const ssize_t put = ::write(d.to, c.bytes.data() + c.written, c.bytes.size() - c.written);
    if (put < 0) return errno == EAGAIN || errno == EINTR;
    c.written += static_cast<std::size_t>(put);
    if (c.written < c.bytes.size()) return true;
    d.queue.pop_front();
  }
  if (d.readEnded && d.queue.empty() && !d.shutDown) {
    ::shutdown(d.to, SHUT_WR);
    d.shutDown = true;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_delay_proxy TARGET_PORT DELAY_MS\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const int targetPort = std::atoi(argv[1]);
  const long long delayUs = std::atoll(argv[2]) * 1000;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(listener, 128) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0)
    fail("cannot listen");
  std::printf("port %d\n", ntohs(at.sin_port));
  std::fflush(stdout);

  std::vector<std::unique_ptr<Pair>> pairs;
  for (;;) {
    // Poll: the listener, each side's reads, each due write's socket.
    const long long now = nowUs();
    long long nextDue = -1;
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (auto& p : pairs) {
      for (Direction* d : {&p->up, &p->down}) {
        if (!d->readEnded) fds.push_back({d->from, POLLIN, 0});
        if (d->queue.empty()) continue;
        if (d->queue.front().dueUs <= now)
          fds.push_back({d->to, POLLOUT, 0});
        else if (nextDue < 0 || d->queue.front().dueUs < nextDue)
          nextDue = d->queue.front().dueUs;
      }
    }
    const int timeoutMs = nextDue < 0 ? -1 : static_cast<int>((nextDue - now + 999) / 1000);
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) fail("poll");

    if (fds[0].revents & POLLIN) {
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        const int server = connectTarget(targetPort);
        if (server < 0) {
          ::close(client);
        } else {
          setNoDelay(client);
          auto p = std::make_unique<Pair>();
          p->up.from = p->down.to = client;
          p->up.to = p->down.from = server;
          pairs.push_back(std::move(p));
        }
      }
    }
    // Every side is read (a read that would block returns at once) and every
    // due chunk written, whatever poll said about it.
    for (auto& p : pairs) {
      for (Direction* d : {&p->up, &p->down})
        if (!d->readEnded) readSide(*d, delayUs);
      const long long t = nowUs();
      if (!writeDue(p->up, t) || !writeDue(p->down, t)) p->dead = true;
      if (p->up.shutDown && p->down.shutDown) p->dead = true;
    }
    for (std::size_t i = 0; i < pairs.size();) {
      if (pairs[i]->dead) {
        ::close(pairs[i]->up.from);
        ::close(pairs[i]->up.to);
        pairs.erase(pairs.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }
}
