/*
 * Answers NNTP commands from a forked child and departs from the protocol where the chosen fault
 * says so. serveConnection logs a command and passes it to answer, which picks the reply by the
 * command's prefix; a false from there, or from takePost below it, closes the connection.
 * ServerState outlives the connections, so a client that reconnects meets the same count of posts
 * and the same kept articles. The parent sees none of that state and reads the log file instead.
 * The child accepts clients until it is killed.
 */
#include "support/hostile_nntp_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/fake_nntp_server.h"

namespace test_support {

namespace {

/// Sends `piece` again and again until the client goes.
void sendForEver(int fd, const std::string& piece) {
  // The chunk is built of whole pieces, so repeating it never cuts one in two. The piece must not
  // be empty, or the filling loop would not end.
  std::string chunk;
  while (chunk.size() < 65536) chunk += piece;
  while (sendAll(fd, chunk)) {
  }
}

/// Sends the bytes one every `pauseMs`; false once the client has gone.
bool drip(int fd, const std::string& bytes, int pauseMs = 2000) {
  // The pause follows each byte, the last included: the 21 bytes of the honest GROUP reply take 42
  // seconds at the default. Data keeps arriving all the while, so a timeout that restarts with
  // each byte received does not run out as long as it exceeds the pause.
  for (char c : bytes) {
    if (!sendAll(fd, std::string(1, c))) return false;
    ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
  }
  return true;
}

std::string articleHead(int number) {
  return "Path: hostile!bob\r\nFrom: bob@hostile.example\r\nNewsgroups: misc.test\r\nSubject: "
         "Article " +
         std::to_string(number) + "\r\nDate: Mon, 5 Jun 1995 12:34:56 GMT\r\nMessage-ID: <" +
         std::to_string(number) + "@hostile.example>\r\n";
}

// The fields are number, subject, sender, date, Message-ID, references (empty, hence the two
// tabs), bytes and lines. Subject, sender, date and Message-ID must stay the same as in
// articleHead, so that both describe one article.
std::string overLine(int number) {
  return std::to_string(number) + "\tArticle " + std::to_string(number) +
         "\tbob@hostile.example\tMon, 5 Jun 1995 12:34:56 GMT\t<" + std::to_string(number) +
         "@hostile.example>\t\t300\t3\r\n";
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

/// The number after a command's word; 0 when none.
int numberAfter(const std::string& line) {
  const std::size_t blank = line.find(' ');
  // atoi gives 0 for text that is no number, so a Message-ID in angle brackets is refused with 423
  // just as a number out of range is.
  return blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
}

/// What the server holds across its connections.
struct ServerState {
  HostileFault fault = HostileFault::None;  ///< what it does wrong
  std::string logPath;                      ///< the log (countPath)
  std::string password;                     ///< the last AUTHINFO PASS
  int posts = 0;                            ///< POST commands so far
  std::vector<std::string> kept;            ///< the Message-IDs of the articles kept
};

void logLine(const ServerState& state, const std::string& line) {
  // The file is opened and closed for each line, so the line is there for the parent as soon as
  // this returns.
  std::ofstream log(state.logPath, std::ios::app);
  log << line << "\n";
}

/// Reads what the client sends until it goes, answering nothing.
void readToTheEnd(int fd, std::string& pending) {
  std::string line;
  while (readCommand(fd, pending, line)) {
  }
}

/// POST: the article taken, kept and answered, or the fault made; false when
/// the connection is to end.
bool takePost(int fd, std::string& pending, ServerState& state) {
  const bool first = state.posts++ == 0;
  // With DropAfterPost, the first POST of the server's life meets the fault and the second, even
  // on a new connection, gets None. RefuseArticle holds for them all.
  const HostileFault fault =
      first || state.fault == HostileFault::RefuseArticle ? state.fault : HostileFault::None;
  if (!sendAll(fd, "340 send the article\r\n")) return false;
  if (fault == HostileFault::DropAfterPost) return false;
  if (fault == HostileFault::SilentAfterPost) {
    readToTheEnd(fd, pending);
    return false;
  }
  std::string line;
  std::string messageId;
  bool inHead = true;
  // A lone dot ends the article. When the client goes first, line still holds something other than
  // a dot, which the check after the loop relies on.
  while (readCommand(fd, pending, line) && line != ".") {
    // The empty line is the end of the head. Nothing has been kept yet, so the same article posted
    // again is accepted as new.
    if (inHead && line.empty() && fault == HostileFault::DropMidArticle) return false;
    if (line.empty()) inHead = false;
    // Both spellings are 12 characters long, as the substr needs. Looking in the head alone keeps
    // a quoted header in the body from replacing the ID.
    if (inHead && (startsWith(line, "Message-ID: ") || startsWith(line, "Message-Id: ")))
      messageId = line.substr(12);
  }
  if (line != ".") return false;
  if (fault == HostileFault::RefuseArticle)
    return sendAll(fd, "441 437 refused by the test server\r\n");
  // Articles without a Message-ID all count as the empty ID, so the second of them is a duplicate.
  if (std::find(state.kept.begin(), state.kept.end(), messageId) != state.kept.end())
    return sendAll(fd, "441 435 Duplicate\r\n");
  // Kept and logged before the two faults below, so a client that lost the answer and posts again
  // gets 441 435, and the log shows a single "kept" line for that ID.
  state.kept.push_back(messageId);
  logLine(state, "kept " + messageId);
  if (fault == HostileFault::DropBeforeStatus) return false;
  if (fault == HostileFault::SilentAfterArticle) {
    readToTheEnd(fd, pending);
    return false;
  }
  return sendAll(fd, "240 article posted\r\n");
}

/// The LIST ACTIVE block: the lines whose group is the pattern, when one is
/// given (the tests give only plain names, which match themselves alone).
std::string activeBlock(const std::string& lines, const std::string& pattern) {
  std::string block = "215 list follows\r\n";
  for (std::size_t at = 0; at < lines.size();) {
    // The step to the next line is taken from its CR LF, so each line passed in must end with one.
    const std::size_t end = lines.find("\r\n", at) + 2;
    const std::string line = lines.substr(at, end - at);
    // The blank after the pattern makes it match the whole name: "misc.test" does not pick
    // "misc.test2".
    if (pattern.empty() || startsWith(line, pattern + " ")) block += line;
    at = end;
  }
  return block + ".\r\n";
}

bool lying(HostileFault fault) {
  return fault == HostileFault::LyingRange || fault == HostileFault::LyingNoList;
}

/// Answers one command; false when the connection is to end.
bool answer(int fd, std::string& pending, ServerState& state, const std::string& line) {
  const HostileFault fault = state.fault;
  std::string& password = state.password;
  if (startsWith(line, "POST")) return takePost(fd, pending, state);
  // A reader server of RFC 3977: the faults come in the requests after it.
  if (startsWith(line, "CAPABILITIES"))
    return sendAll(fd, "101 capabilities\r\nVERSION 2\r\nREADER\r\nOVER\r\nAUTHINFO USER\r\n.\r\n");
  if (startsWith(line, "MODE READER")) return sendAll(fd, "200 reader mode\r\n");
  if (startsWith(line, "AUTHINFO USER")) return sendAll(fd, "381 password please\r\n");
  if (startsWith(line, "AUTHINFO PASS ")) {
    password = line.substr(14);
    if (fault == HostileFault::EchoPassword)
      return sendAll(fd, "481 bad password " + password + "\r\n");
    if (fault == HostileFault::EchoPasswordLong)
      return sendAll(fd, "481 " + std::string(90, 'x') + " " + password + " is wrong\r\n");
    return sendAll(fd, "281 welcome\r\n");
  }
  if (startsWith(line, "GROUP ")) {
    if (line != "GROUP misc.test") return sendAll(fd, "411 no such group\r\n");
    if (fault == HostileFault::Silent) {
      // Replies come in order: nothing after the one never sent, however
      // many commands the client sends on.
      std::string pending, next;
      while (readCommand(fd, pending, next)) {
      }
      return false;
    }
    if (fault == HostileFault::EndlessStatus) sendForEver(fd, "211 ");
    // sendForEver returns once the client has gone, so there is nobody left to answer.
    if (fault == HostileFault::EndlessStatus) return false;
    // 2147483647 is the largest signed 32-bit number: a client that adds one to it in an int
    // overflows.
    const std::string reply =
        lying(fault) ? "211 2147483647 1 2147483647 misc.test\r\n" : "211 3 1 3 misc.test\r\n";
    return fault == HostileFault::Drip ? drip(fd, reply) : sendAll(fd, reply);
  }
  if (startsWith(line, "LISTGROUP")) {
    if (fault == HostileFault::LyingNoList) return sendAll(fd, "500 what?\r\n");
    return sendAll(fd, "211 0 1 2147483647 misc.test list follows\r\n.\r\n");
  }
  // The range asked for is not looked at: an honest reply lists articles 1 to 3 even for "OVER
  // 2-2".
  if (startsWith(line, "OVER ") || startsWith(line, "XOVER ")) {
    if (lying(fault)) return sendAll(fd, "423 no articles in that range\r\n");
    if (fault == HostileFault::EndlessOver) {
      if (sendAll(fd, "224 overview follows\r\n"))
        sendForEver(fd, overLine(1) + overLine(2) + overLine(3));
      return false;
    }
    std::string block = "224 overview follows\r\n";
    for (int number = 1; number <= HostileArticles; ++number) block += overLine(number);
    return sendAll(fd, block + ".\r\n");
  }
  if (startsWith(line, "HEAD ")) {
    const int number = numberAfter(line);
    if (number < 1 || number > HostileArticles) return sendAll(fd, "423 no such article\r\n");
    const std::string reply =
        "221 " + std::to_string(number) + " head\r\n" + articleHead(number) + ".\r\n";
    // Heads 1 and 2 come at once. The third reply is 173 bytes, so at 100 ms a byte it takes about
    // 17 seconds.
    if (fault == HostileFault::DripLastHead && number == HostileArticles)
      return drip(fd, reply, 100);
    return sendAll(fd, reply);
  }
  if (startsWith(line, "ARTICLE ")) {
    const int number = numberAfter(line);
    if (fault == HostileFault::DropArticles) return false;
    if (number < 1 || number > HostileArticles) return sendAll(fd, "423 no such article\r\n");
    // The empty line after the head is part of start, so whatever a branch below sends next is
    // body.
    const std::string start =
        "220 " + std::to_string(number) + " article\r\n" + articleHead(number) + "\r\n";
    if (fault == HostileFault::DripArticle) return drip(fd, start + "body\r\n.\r\n");
    if (fault == HostileFault::EndlessArticle) {
      if (sendAll(fd, start)) sendForEver(fd, std::string(70, 'x') + "\r\n");
      return false;
    }
    std::string body = "The body of article " + std::to_string(number) + ".\r\n";
    if (fault == HostileFault::HugeArticle && number == 1) {
      // A line is 80 bytes with its CR LF, so 222823 of them are needed to reach 17 MiB.
      const std::string bodyLine = std::string(78, 'y') + "\r\n";
      body.clear();
      while (body.size() < 17u * 1024 * 1024) body += bodyLine;
    }
    return sendAll(fd, start + body + ".\r\n");
  }
  if (startsWith(line, "LIST ACTIVE")) {
    if (fault == HostileFault::EndlessList) {
      if (!sendAll(fd, "215 list follows\r\n")) return false;
      // The loop has no end of its own and is left when a send fails. The rising number makes each
      // group name new.
      for (long n = 0;; ++n)
        if (!sendAll(fd, "misc.g" + std::to_string(n) + " 10 1 y\r\n")) return false;
    }
    // "LIST ACTIVE " is 12 characters: "LIST ACTIVE misc.test" gives "misc.test", and the bare
    // command gives an empty pattern, which selects all lines.
    const std::string pattern = line.size() > 12 ? line.substr(12) : "";
    if (fault == HostileFault::NoListPattern && !pattern.empty())
      return sendAll(fd, "501 no patterns here\r\n");
    // Two ordinary names, misc.test and comp.lang.c++, stand among the odd ones.
    if (fault == HostileFault::OddNames)
      return sendAll(fd, activeBlock("../../etc 3 1 y\r\n.. 3 1 y\r\n-oQ/tmp 3 1 y\r\n"
                                     "C:x 3 1 y\r\nmisc.test 3 1 y\r\ncomp.lang.c++ 0 1 y\r\n",
                                     pattern));
    // The last field "=misc.test" marks misc.alias as another name for that group, where "y" means
    // posting is allowed.
    return sendAll(fd, activeBlock("misc.test 3 1 y\r\nmisc.alias 0 1 =misc.test\r\n", pattern));
  }
  if (startsWith(line, "QUIT")) {
    sendAll(fd, "205 bye\r\n");
    return false;
  }
  return sendAll(fd, "500 what?\r\n");
}

void serveConnection(int fd, ServerState& state) {
  if (!sendAll(fd, "200 hostile server ready\r\n")) return;
  std::string pending;
  std::string line;
  while (readCommand(fd, pending, line)) {
    // The password is masked in the log. The lines of a posted article do not appear there, since
    // takePost reads them itself.
    logLine(state, startsWith(line, "AUTHINFO PASS") ? "AUTHINFO PASS ***" : line);
    if (!answer(fd, pending, state, line)) return;
  }
}

[[noreturn]] void serve(int listener, HostileFault fault, const std::string& countPath) {
  ::signal(SIGPIPE, SIG_IGN);
  // Made once, outside the accept loop: the count of posts and the kept IDs must survive a dropped
  // connection for a repeated POST to be recognised.
  ServerState state;
  state.fault = fault;
  state.logPath = countPath;
  while (true) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    logLine(state, "connection");
    // A second client waits in the listen queue until this connection ends.
    serveConnection(fd, state);
    ::close(fd);
  }
}

}  // namespace

void startHostileNntpServer(HostileNntpServer& server, HostileFault fault) {
  // The path must be set before the fork, because the child works on its own copy of server.
  server.countPath = emptyTempFile("vantrel-hostile-nntp");
  server.pid = startServerChild(server.port,
                                [&](int listener) { serve(listener, fault, server.countPath); });
}

std::string hostileAddress(const HostileNntpServer& server) {
  return "127.0.0.1:" + std::to_string(server.port);
}

std::vector<std::string> hostileLog(const HostileNntpServer& server) {
  std::ifstream log(server.countPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

int hostileLogCount(const HostileNntpServer& server, const std::string& line) {
  const std::vector<std::string> lines = hostileLog(server);
  // Whole lines are compared: "GROUP" does not count "GROUP misc.test".
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

int hostileConnections(const HostileNntpServer& server) {
  return hostileLogCount(server, "connection");
}

// The child never ends by itself, so it is killed without a wait. The log stays readable until the
// destructor removes it.
void stopHostileNntpServer(HostileNntpServer& server) {
  if (server.pid <= 0) return;
  ::kill(server.pid, SIGKILL);
  ::waitpid(server.pid, nullptr, 0);
  server.pid = -1;
}

HostileNntpServer::~HostileNntpServer() {
  // The child must be gone before the file is removed, since its next log line would create the
  // file again.
  stopHostileNntpServer(*this);
  if (!countPath.empty()) ::unlink(countPath.c_str());
}

}  // namespace test_support
