// The link: over TLS against INN's nnrpd, the certificate must be trusted
// (the named CA file, or the system's store) and name the host connected
// to; a long write to a server that answers while it reads never stalls.
#include "news/news_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "news/nntp_session.h"
#include "support/fake_nntp_server.h"
#include "support/inn_server.h"
#include "support/test_inputs.h"

namespace {

TEST(NewsLink, TlsChecksTheCertificateAndTheHostName) {
  auto inn = test_support::startInn({{"misc.test"}, "", "", true});
  VANTREL_NEEDS_INN(*inn);
  struct Case {
    std::string host;
    bool useCaFile;
    bool ok;
    std::string problemPart;
  };
  const Case cases[] = {
      {"localhost", true, true, ""},
      {"127.0.0.1", true, false, "not trusted"},   // the certificate names localhost only
      {"localhost", false, false, "not trusted"},  // the run's CA is not in the system's store
  };
  for (const Case& c : cases) {
    NntpSettings settings;
    settings.address.host = c.host;
    settings.address.port = std::to_string(inn->tlsPort);
    settings.address.tls = true;
    settings.link.timeoutMs = 10000;
    if (c.useCaFile) settings.link.caFile = inn->caFile;
    NntpSession session;
    EXPECT_EQ(nntpConnect(session, settings), c.ok) << c.host << ": " << session.problem;
    if (c.ok) {
      GroupRange range;
      EXPECT_EQ(nntpGroup(session, "misc.test", range), NntpResult::Ok) << session.problem;
      nntpQuit(session);
    } else {
      EXPECT_NE(session.problem.find(c.problemPart), std::string::npos) << session.problem;
    }
  }
  NntpSettings missingCa;
  missingCa.address = {"localhost", std::to_string(inn->tlsPort), true};
  missingCa.link.caFile = inn->dir + "/no-such-ca.pem";
  NntpSession session;
  EXPECT_FALSE(nntpConnect(session, missingCa));
  EXPECT_NE(session.problem.find("holds no certificate"), std::string::npos) << session.problem;
}

TEST(NewsLink, ALongWriteReadsTheAnswersThatComeMeanwhile) {
  // A server that sends back each line as it reads it, with small buffers
  // of its own: a write of many commands that read nothing meanwhile would
  // fill both directions and wait until the deadline.
  int port = 0;
  const int listener = test_support::listenOnLoopback(port);
  ASSERT_GE(listener, 0);
  std::thread echo([listener] {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    const int small = 65536;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    char bytes[65536];
    bool open = true;
    for (ssize_t n; open && (n = ::read(fd, bytes, sizeof bytes)) > 0;) {
      for (ssize_t done = 0; open && done < n;) {
        const ssize_t sent =
            ::send(fd, bytes + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
        open = sent > 0;
        done += sent;
      }
    }
    ::close(fd);
  });
  NewsLink link;
  NewsLinkOptions options;
  options.timeoutMs = 10000;
  ASSERT_TRUE(linkOpen(link, {"127.0.0.1", std::to_string(port), false}, options)) << link.problem;
  // This side's buffers kept small too, as a busy machine may have them.
  const int small = 65536;
  ::setsockopt(link.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ::setsockopt(link.fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string commands;
  constexpr int Commands = 300000;  // 4.4 MB, far past what the four buffers hold
  for (int n = 1; n <= Commands; ++n) commands += "HEAD " + std::to_string(n) + "\r\n";
  linkStartReply(link);
  EXPECT_TRUE(linkWrite(link, commands)) << link.problem;
  std::string line;
  int echoed = 0;
  while (echoed < Commands && linkReadLine(link, line, 64) == LinkLine::Whole &&
         line == "HEAD " + std::to_string(echoed + 1))
    ++echoed;
  EXPECT_EQ(echoed, Commands) << line << ": " << link.problem;
  linkClose(link);
  echo.join();
  ::close(listener);
}

}  // namespace
