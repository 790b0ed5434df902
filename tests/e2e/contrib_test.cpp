// The samples of contrib/ run as a sysop would run them: the systemd socket
// unit's command under systemd-socket-activate with the Debian telnet
// client, the sshd block in a private sshd with the ssh client, and the
// static files for a local INN against a private INN, by its spool and by
// NNTP with TLS and a login. Each takes a caller to the selection screen.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "callers.h"
#include "driver.h"
#include "mail_peers.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/inn_server.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

const std::string Group = "comp.misc";
const std::string Contrib = std::string(VANTREL_SOURCE_DIR) + "/contrib/";

int stepTimeoutMs() { return sanitizerBuild() ? 30000 : 15000; }

std::string readSample(const std::string& name) {
  std::ifstream in(Contrib + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The values of every "key=value" line of a unit file with this key.
std::vector<std::string> unitValues(const std::string& unit, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream lines(unit);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
  return values;
}

/// Every occurrence of `from` in text replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/// A site whose caller has one new article waiting.
Site callerSite(const std::string& user) {
  Site site = makeSite({SiteUser{user, "Test Caller"}});
  site.setJoin({Group + " 0"}, user);
  site.addSimpleArticle(Group, 1, "waiting for you");
  return site;
}

/// The account the tests run under (root in CI).
std::string ownAccount() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr ? entry->pw_name : "";
}

}  // namespace

TEST(Contrib, SocketUnitTakesATelnetCallerThroughTheLoginStepToTheSelection) {
  VANTREL_NEEDS_TOOL(telnetClientMissing());
  const std::string activate = "/usr/bin/systemd-socket-activate";
  VANTREL_NEEDS_TOOL(access(activate.c_str(), X_OK) == 0
                         ? ""
                         : "no systemd-socket-activate (Debian package systemd)");
  const std::string socketUnit = readSample("systemd/vantrel.socket");
  const std::string serviceUnit = readSample("systemd/vantrel@.service");
  EXPECT_EQ(unitValues(socketUnit, "Accept"), std::vector<std::string>{"yes"});
  const std::vector<std::string> unitEnv = unitValues(serviceUnit, "Environment");
  EXPECT_NE(std::find(unitEnv.begin(), unitEnv.end(), "VANTREL_TELNET=1"), unitEnv.end());
  const std::vector<std::string> execStart = unitValues(serviceUnit, "ExecStart");
  ASSERT_EQ(execStart, std::vector<std::string>{"/usr/local/libexec/vantrel-login"});

  Site site = callerSite("alice");
  const int port = freeLoopbackPort();
  // The unit's command, the login step as it lies in contrib/, with the
  // unit's environment; the site and the built door stand in for the
  // installed ones.
  std::vector<std::string> argv = {activate, "--inetd", "--accept", "-l",
                                   "127.0.0.1:" + std::to_string(port)};
  std::vector<std::string> serviceEnv = unitEnv;
  for (const std::string& entry : site.env({"VANTREL_DOOR=" + doorBinary()}))
    serviceEnv.push_back(entry);
  for (const std::string& entry : serviceEnv) {
    argv.push_back("-E");
    argv.push_back(entry);
  }
  argv.push_back("/bin/bash");
  argv.push_back(Contrib + "vantrel-login");
  pid_t server = startServer(argv, {"PATH=/usr/bin:/bin"}, site.path("activate.log"));
  ASSERT_TRUE(waitForListener(port, stepTimeoutMs())) << site.read("activate.log");

  auto program = launchTelnetClient(port);
  Program& p = *program;
  EXPECT_TRUE(waitForScreen(p, "user name:", stepTimeoutMs())) << screenText(p);
  send(p, "alice\r");
  EXPECT_TRUE(waitForScreen(p, "more on later screen(s)", stepTimeoutMs()))
      << screenText(p) << site.read("activate.log");
  EXPECT_TRUE(waitForScreen(p, "waiting for you", 100)) << screenText(p);
  send(p, "Q");
  waitExit(p, stepTimeoutMs());
  stopServer(server);
  EXPECT_EQ(site.joinText(), Group + " 0\r\n");
}

TEST(Contrib, SshdBlockTakesTheAccountToTheSelection) {
  const std::string sshd = "/usr/sbin/sshd";
  VANTREL_NEEDS_TOOL(access(sshd.c_str(), X_OK) == 0 && access("/usr/bin/ssh", X_OK) == 0
                         ? ""
                         : "no sshd or ssh (Debian packages openssh-server, openssh-client)");
  const std::string account = ownAccount();
  ASSERT_FALSE(account.empty());
  Site site = callerSite(account);
  const std::string dir = site.path("sshd");
  mkdir(dir.c_str(), 0700);
  for (const char* key : {"host_key", "caller_key"}) {
    ToolRun made = runTool({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key});
    ASSERT_EQ(made.code, 0) << made.output;
  }
  site.write("sshd/authorized_keys", site.read("sshd/caller_key.pub"));
  // sshd run as root wants its privilege separation folder.
  if (geteuid() == 0) mkdir("/run/sshd", 0755);

  // The sample block as it lies, for this account, this build and this site.
  std::string block = readSample("sshd_config");
  ASSERT_NE(block.find("Match Group bbs\n"), std::string::npos) << block;
  block = replaced(block, "Match Group bbs\n", "Match User " + account + "\n");
  block = replaced(block, "/usr/bin/vantrel ", doorBinary() + " ");
  block = replaced(block, "/var/log/vantrel.log", site.path("vantrel.log"));
  block =
      replaced(block, "SetEnv WAFFLE=/srv/waffle/system/static",
               "SetEnv WAFFLE=" + site.root + "/waffle/system/static VANTREL_DRIVE_C=" + site.root);
  const int port = freeLoopbackPort();
  site.write("sshd/sshd_config",
             "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " + dir +
                 "/host_key\nPidFile " + dir + "/sshd.pid\nAuthorizedKeysFile " + dir +
                 "/authorized_keys\nPasswordAuthentication no\nKbdInteractiveAuthentication "
                 "no\nUsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\n" +
                 block);
  pid_t server = startServer({sshd, "-D", "-e", "-f", dir + "/sshd_config"}, {"PATH=/usr/bin:/bin"},
                             site.path("sshd.log"));
  ASSERT_TRUE(waitForListener(port, stepTimeoutMs())) << site.read("sshd.log");

  Launch how;
  how.binary = "/usr/bin/ssh";
  how.args = {"-F",  "/dev/null",
              "-i",  dir + "/caller_key",
              "-o",  "StrictHostKeyChecking=no",
              "-o",  "UserKnownHostsFile=/dev/null",
              "-o",  "BatchMode=yes",
              "-o",  "LogLevel=ERROR",
              "-p",  std::to_string(port),
              "-tt", account + "@127.0.0.1"};
  how.env = {"TERM=ansi"};
  how.rows = 24;
  auto program = launch(how);
  Program& p = *program;
  EXPECT_TRUE(waitForScreen(p, "more on later screen(s)", stepTimeoutMs()))
      << screenText(p) << site.read("sshd.log") << site.read("vantrel.log");
  EXPECT_TRUE(waitForScreen(p, "waiting for you", 100)) << screenText(p);
  send(p, "Q");
  waitExit(p, stepTimeoutMs());
  stopServer(server);
  EXPECT_EQ(site.joinText(account), Group + " 0\r\n");
}

TEST(Contrib, StaticFilesReadALocalInnBySpoolAndByNntpWithTlsAndALogin) {
  auto inn = test_support::startInn({{Group}, "mybbs", "news for the board", true});
  VANTREL_NEEDS_INN(*inn);
  const std::string article = inn->dir + "/article";
  {
    std::ofstream out(article);
    out << "Path: hub!bob\nFrom: Bob <bob@example.org>\nNewsgroups: " << Group
        << "\nSubject: from the local INN\nDate: Mon, 5 Jun 1995 12:00:00 GMT\n"
           "Message-ID: <sample-1@example.org>\n\nHello.\n";
  }
  test_support::feedInn(*inn, {article});
  struct Case {
    const char* sample;
    const char* forumSet;  ///< the forum-set sample beside it; none for NNTP
  } cases[] = {{"static/static.inn-spool", "static/usenet.inn-spool"},
               {"static/static.inn-nntp", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    // A site laid out as "A new site, step by step" lays it out, under
    // srv/ of a scratch site; the sample as it lies, its /srv/waffle that
    // folder and its INN this one.
    Site site = makeSite();
    const std::string root = site.path("srv");
    site.write("srv/admin/password", site.read("waffle/admin/password"));
    site.write("srv/system/seqf", "0001\r\n");
    site.write("srv/user/alice/join", Group + " 0\r\n");
    site.write("srv/tmp/.keep", "");
    site.write("srv/spool/hub/.keep", "");
    site.write("srv/spool/outbox/.keep", "");
    std::string text = replaced(readSample(c.sample), "/srv/waffle", root);
    text = replaced(text, "nntps://localhost\n",
                    "nntps://localhost:" + std::to_string(inn->tlsPort) + "\n");
    text = replaced(text, "/etc/news/ca.pem", inn->caFile);
    site.write("srv/system/static", text);
    site.write("srv/system/usenet",
               c.forumSet == nullptr ? "DEFAULT /dir=" + root + "/news\n"
                                     : replaced(readSample(c.forumSet), "/var/spool/news/articles",
                                                inn->dir + "/inn/spool/articles"));
    site.write("srv/admin/nntp-password", "news for the board\n");
    chmod(site.path("srv/admin/nntp-password").c_str(), 0600);
    Launch how = profileLaunch(site, true);
    how.env = {"WAFFLE=" + root + "/system/static", "TZ=EST 5", "HOME=" + site.root};
    auto program = launch(how);
    Program& p = *program;
    EXPECT_TRUE(waitForScreen(p, "from the local INN", stepTimeoutMs()))
        << screenText(p) << stderrText(p);
    send(p, "Q");
    EXPECT_EQ(waitExit(p, stepTimeoutMs()), 0) << stderrText(p);
    EXPECT_EQ(site.read("srv/user/alice/join"), Group + " 0\r\n");
  }
}
