// The TLS link against INN's nnrpd: the certificate must be trusted (the
// named CA file, or the system's store) and name the host connected to.
#include "news/news_link.h"

#include <gtest/gtest.h>

#include "news/nntp_session.h"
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
      {"127.0.0.1", true, false, "not trusted"},  // the certificate names localhost only
      {"localhost", false, false, "not trusted"}, // the run's CA is not in the system's store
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

}  // namespace
