/*
 * Plays a caller's post as keystrokes, each step starting where the one before it ended:
 * openFollowupInRnano leaves the editor open, typeAndLeave brings the post question, postAndSee
 * answers it and quitAll ends the run. The bool steps return false at the first wait that fails
 * and send nothing more, so a test must stop there.
 */
#include "post_steps.h"

#include <unistd.h>

#include <cstdio>
#include <regex>

#include "profile.h"
#include "support/fake_nntp_server.h"

namespace e2e {

std::string originalArticle() {
  return joinLines(
      {"Path: far.example.com!bob", "From: Bob Jones <bob@far.example.com>", "Newsgroups: " + Group,
       "Subject: widgets", "Message-ID: <w1@far.example.com>", "Date: Mon, 5 Jun 1995 12:34:56 GMT",
       "References: <w0@far.example.com>", "", "Widgets are round.", "", "So are wheels."},
      "\n");
}

std::unique_ptr<test_support::InnServer> innWithOriginal(const std::string& user,
                                                         const std::string& password) {
  auto inn = test_support::startInn({{Group, "misc.test"}, user, password, false});
  // An INN that could not be started comes back unfed, with notHere set for the caller to check
  // first.
  if (!inn->notHere.empty()) return inn;
  const std::string file = test_support::emptyTempFile("vantrel-post-feed");
  FILE* out = std::fopen(file.c_str(), "w");
  std::fputs(originalArticle().c_str(), out);
  std::fclose(out);
  test_support::feedInn(*inn, {file});
  ::unlink(file.c_str());
  return inn;
}

Site postingSite(const std::string& route, const std::string& extra) {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  // With an empty route, extra is dropped too.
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

bool typeAndLeave(Program& p, const std::string& atEnd, const std::string& atTop) {
  if (!atTop.empty()) send(p, atTop + "\r");
  // Meta-/ jumps to the last line, so atEnd lands below the quoted text.
  send(p, "\x1b/");
  send(p, atEnd + "\r");
  send(p, "\x13");
  if (!waitForScreen(p, "Wrote", 15000)) return false;
  const std::size_t from = p.output.size();
  send(p, "\x18");
  return waitForOutput(p, PostQuestion, 15000, from);
}

bool postAndSee(Program& p, const std::string& notice) {
  // Marked before the key goes out, so an identical notice from an earlier try cannot satisfy the
  // wait.
  const std::size_t from = p.output.size();
  send(p, "p");
  return waitForOutput(p, notice, 30000, from);
}

int quitAll(Program& p) {
  send(p, " ");
  const std::size_t from = p.output.size();
  send(p, "q");
  // The result is ignored on purpose: the keys go out regardless, and waitExit decides.
  waitForOutput(p, "quit", 5000, from);
  send(p, " n");
  send(p, "Q");
  return waitExit(p, 30000);
}

std::string loggedMessageId(const Program& p) {
  const std::string log = stderrText(p);
  const std::regex line("post by alice to [^ ]+ (<[^>]+>) via ");
  std::string last;
  // The log grows with each try, so later matches overwrite earlier ones.
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it)
    last = (*it)[1];
  return last;
}

}  // namespace e2e
