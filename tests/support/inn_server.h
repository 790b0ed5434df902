// A private INN news server for tests (tests/support/inn_server.sh does the
// work): started in a scratch folder on free loopback ports, fed articles
// with rnews, its tradspool article files and its nnrpd processes at hand,
// stopped and removed at the end. Where INN cannot run (not installed, not
// root), the server is not started and says why.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_inputs.h"

namespace test_support {

struct InnSetup {
  std::vector<std::string> groups;  ///< the groups in its active file
  std::string user;                 ///< when set, readers must log in as this user
  std::string password;             ///< with this password
  bool tls = false;                 ///< also serve NNTP over TLS (certificate for localhost)
};

struct InnServer {
  std::string dir;      ///< the scratch folder holding everything
  int feedPort = 0;     ///< innd's port, for rnews
  int readerPort = 0;   ///< nnrpd's port
  int tlsPort = 0;      ///< nnrpd's TLS port, when asked for
  std::string caFile;   ///< the CA that signed the TLS certificate
  std::string notHere;  ///< why INN cannot run here; empty when it runs
  bool notInstalled =
      false;  ///< notHere is a missing package (inn2, openssl), not an account INN refuses
  InnServer() = default;
  InnServer(const InnServer&) = delete;
  InnServer& operator=(const InnServer&) = delete;
  ~InnServer();
};

/// Starts a server; a failure to start where INN can run fails the test.
/// Where INN cannot run, notHere says why.
std::unique_ptr<InnServer> startInn(const InnSetup& setup);
/// Feeds the article files (whole, as they are) with rnews; fails the test
/// when rnews fails. No files: nothing is done.
void feedInn(const InnServer& server, const std::vector<std::string>& files);
/// "127.0.0.1:port" of the reader port.
std::string innReaderAddress(const InnServer& server);
/// The folder of a group's article files in the tradspool ("rec/autos").
std::string innGroupFolder(const InnServer& server, const std::string& group);
/// The article numbers of a group's files in the tradspool, ascending.
std::vector<long> innArticleNumbers(const InnServer& server, const std::string& group);
/// The nnrpd processes serving readers now: the children of the daemon on the reader port.
std::vector<pid_t> innReaderProcesses(const InnServer& server);
/// Stops the server and waits for its processes to end.
void stopInn(InnServer& server);

/// The first `count` article files of a group of the shared 1993 collection,
/// in number order; empty when the collection is absent.
std::vector<std::string> usenet1993Articles(const std::string& group, std::size_t count);

}  // namespace test_support

/// Ends the test when the server did not start for want of INN: a missing
/// package as a missing test input (a failure where inputs are required), an
/// account INN refuses to run under as a skip with the reason.
#define VANTREL_NEEDS_INN(server)                                            \
  do {                                                                       \
    if ((server).notInstalled) VANTREL_MISSING_TEST_INPUT((server).notHere); \
    if (!(server).notHere.empty()) GTEST_SKIP() << (server).notHere;         \
  } while (0)
