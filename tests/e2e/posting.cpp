// Helpers of the posting tests.
#include "posting.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "profile.h"
#include "support/fake_nntp_server.h"

namespace e2e {

using test_support::InnServer;

/// The article followed up, as INN and the spool hold it.
std::string followedUpArticle() {
  return joinLines(
      {"Path: far.example.com!bob", "From: Bob Jones <bob@far.example.com>",
       "Newsgroups: " + PostGroup, "Subject: widgets", "Message-ID: <w1@far.example.com>",
       "Date: Mon, 5 Jun 1995 12:34:56 GMT", "References: <w0@far.example.com>", "",
       "Widgets are round.", "", "So are wheels."},
      "\n");
}

/// A private INN carrying the group, fed the article.
std::unique_ptr<InnServer> innWithFollowedUp(const std::string& user, const std::string& password) {
  auto inn = test_support::startInn({{PostGroup, "misc.test"}, user, password, false});
  if (!inn->notHere.empty()) return inn;
  const std::string file = test_support::emptyTempFile("vantrel-post-feed");
  FILE* out = std::fopen(file.c_str(), "w");
  std::fputs(followedUpArticle().c_str(), out);
  std::fclose(out);
  test_support::feedInn(*inn, {file});
  ::unlink(file.c_str());
  return inn;
}

/// The whole article the server gives for the Message-ID (ARTICLE), logging
/// in first when a user is given; empty when it has none.
std::string articleFromServer(int port, const std::string& messageId, const std::string& user,
                              const std::string& password) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "";
  }
  std::string pending, line;
  test_support::readCommand(fd, pending, line);  // the greeting
  auto ask = [&](const std::string& command) {
    test_support::sendAll(fd, command + "\r\n");
    test_support::readCommand(fd, pending, line);
    return line;
  };
  if (!user.empty()) {
    ask("AUTHINFO USER " + user);
    ask("AUTHINFO PASS " + password);
  }
  std::string text;
  if (ask("ARTICLE " + messageId).starts_with("220")) {
    while (test_support::readCommand(fd, pending, line) && line != ".")
      text += (line.starts_with("..") ? line.substr(1) : line) + "\n";
  }
  ask("QUIT");
  ::close(fd);
  return text;
}

std::string readFileText(const std::string& path) {
  std::string text;
  if (FILE* in = std::fopen(path.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

/// A site reading the group from the server, posting by the route given.
Site postingSite(const std::string& route, const std::string& extra) {
  Site site = makeSite();
  site.setJoin({PostGroup + " 0"});
  if (!route.empty()) site.setStatic("poster: " + route + "\r\n" + extra);
  return site;
}

Launch doorOf(const Site& site, const std::string& server) {
  Launch how = profileLaunch(site, true);
  how.channel = Channel::SerialSocket;
  how.env = site.env({"VANTREL_TELNET=0"});
  if (!server.empty()) how.env.push_back("NNTPSERVER=" + server);
  return how;
}

bool openFollowupInRnano(Program& p, const std::string& subject, const std::string& bodyLine) {
  if (!waitForScreen(p, subject, 30000)) return false;
  send(p, "a ");
  if (!waitForScreen(p, bodyLine, 15000)) return false;
  send(p, "f");
  return waitForScreen(p, "alice.pst", 15000);
}

/// Types the lines at the top of the file (the head, before From:) and at
/// its end, saves, leaves rnano; true at the post question.
bool typeAndLeave(Program& p, const std::string& atEnd, const std::string& atTop) {
  if (!atTop.empty()) send(p, atTop + "\r");
  send(p, "\x1b/");
  send(p, atEnd + "\r");
  send(p, "\x13");
  if (!waitForScreen(p, "Wrote", 15000)) return false;
  const std::size_t from = p.output.size();
  send(p, "\x18");
  return waitForOutput(p, PostQuestion, 15000, from);
}

/// Presses p; true once the notice comes.
bool postAndSee(Program& p, const std::string& notice) {
  const std::size_t from = p.output.size();
  send(p, "p");
  return waitForOutput(p, notice, 30000, from);
}

/// Leaves the question and the program.
int quitAll(Program& p) {
  send(p, " ");
  const std::size_t from = p.output.size();
  send(p, "q");
  waitForOutput(p, "quit", 5000, from);
  send(p, " n");
  send(p, "Q");
  return waitExit(p, 30000);
}

/// The Message-ID of the post in the sysop's log line.
std::string loggedMessageId(const Program& p) {
  std::smatch found;
  const std::string log = stderrText(p);
  if (!std::regex_search(log, found, std::regex("post by alice to [^ ]+ (<[^>]+>) via ")))
    return "";
  return found[1];
}

}  // namespace e2e
