// Replies typed in the real rnano by a caller who is not trusted, on the
// channels a door's caller comes in on: a socket or pipes (where vantrel runs
// the editor on a pseudo-terminal it relays) and a pseudo-terminal; two
// sessions of one user replying at once; a hang-up and the signals that end
// the program while the editor runs; and a strict parse of the mail sent.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "driver.h"
#include "mail_peers.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

const std::string Group = "comp.misc";

/// Why rnano cannot be used: empty when it is on the PATH the programs get.
std::string rnanoMissing() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (::access((dirs.substr(start, end - start) + "/rnano").c_str(), X_OK) == 0) return "";
    start = end + 1;
  }
  return "rnano is not installed (Debian package nano)";
}

/// A site with one article, read by alice's door with the built-in default
/// editor, which for her (not trusted) is rnano.
Site editorSite(const std::string& from = "Bob Jones <bob@far.example.com>") {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  site.write(Site::groupPath(Group) + "/1",
             joinLines({"From: " + from, "Newsgroups: " + Group, "Subject: widgets",
                        "Message-ID: <w1@far.example.com>", "Date: Mon, 5 Jun 1995 12:34:56 GMT",
                        "", "Widgets are round.", "", "So are wheels."},
                       "\n"));
  return site;
}

Launch doorOn(const Site& site, Channel channel, const std::vector<std::string>& env = {}) {
  Launch how = profileLaunch(site, true);
  how.channel = channel;
  how.env = site.env(env);
  return how;
}

/// Reads the article and answers the Reply-To: prompt; true once rnano shows
/// the reply file.
bool openReplyInRnano(Program& p, const std::string& answer) {
  if (!waitForScreen(p, "widgets")) return false;
  send(p, "a ");
  if (!waitForScreen(p, "So are wheels.")) return false;
  send(p, "r");
  if (!waitForScreen(p, "Reply-To:")) return false;
  send(p, answer + "\r");
  return waitForScreen(p, "alice.mai", 15000);
}

/// Types a line at the end of the reply (M-/ goes to the last line), saves it
/// with ^S and leaves rnano with ^X; true at the send question.
bool typeAndLeave(Program& p, const std::string& text) {
  send(p, "\x1b/");
  send(p, text + "\r");
  send(p, "\x13");
  if (!waitForScreen(p, "Wrote", 15000)) return false;
  std::size_t from = p.output.size();
  send(p, "\x18");
  return waitForOutput(p, SendQuestion, 15000, from);
}

/// Sends the reply and leaves the program; its exit code.
int sendAndQuit(Program& p) {
  std::size_t from = p.output.size();
  send(p, "s");
  if (!waitForOutput(p, QueuedNotice, 10000, from)) return -2;
  send(p, " ");
  if (!waitForScreen(p, "So are wheels.")) return -3;
  send(p, "n");
  return waitExit(p);
}

/// Processes whose command line names the site (editors left behind).
int processesUnder(const Site& site) {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    // A process that ends while its command line is read fails the read
    // (ESRCH), which a stream would throw for: read it with read(2).
    const int fd = ::open((std::string("/proc/") + entry->d_name + "/cmdline").c_str(), O_RDONLY);
    if (fd < 0) continue;
    std::string cmdline;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) cmdline.append(chunk, got);
    ::close(fd);
    if (cmdline.find(site.root + "/tmp/") != std::string::npos) ++count;
  }
  ::closedir(proc);
  return count;
}

}  // namespace

TEST(ReplyEditor, TextTypedInRnanoIsSentOnEveryChannel) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  struct Case {
    const char* name;
    Channel channel;
    bool telnet;  ///< the door speaks telnet on the socket; the caller sends a command mid-line
  } cases[] = {
      {"socket", Channel::SerialSocket, false},
      {"telnet socket", Channel::SerialSocket, true},
      {"pipes", Channel::SerialPipe, false},
      {"pseudo-terminal", Channel::SerialPty, false},
  };
  for (const Case& c : cases) {
    Site site = editorSite();
    auto p = launch(doorOn(site, c.channel,
                           // A socket speaks telnet unless VANTREL_TELNET=0 says the client is raw.
                           c.telnet || c.channel != Channel::SerialSocket
                               ? std::vector<std::string>{}
                               : std::vector<std::string>{"VANTREL_TELNET=0"}));
    ASSERT_TRUE(openReplyInRnano(*p, "")) << c.name << "\n" << screenText(*p);
    // A telnet NOP (IAC NOP) typed inside the text is no key for the editor.
    const std::string typed = c.telnet ? "Typed on the telnet\xff\xf1 socket."
                                       : "Typed on the " + std::string(c.name) + ".";
    ASSERT_TRUE(typeAndLeave(*p, typed)) << c.name << "\n" << screenText(*p);
    EXPECT_EQ(sendAndQuit(*p), 0) << c.name << "\n" << screenText(*p);
    const std::string data = site.read("spool/hub/0041.DAT");
    EXPECT_NE(data.find("\n> So are wheels.\nTyped on the " + std::string(c.name) + ".\n"),
              std::string::npos)
        << c.name << "\n"
        << data;
    EXPECT_NE(site.read("spool/hub/0041.XQT").find("\nC rmail bob@far.example.com\n"),
              std::string::npos);
  }
}

TEST(ReplyEditor, TwoSessionsOfOneUserKeepTheirOwnReplies) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  Site site = editorSite();
  auto first = launch(doorOn(site, Channel::SerialSocket));
  auto second = launch(doorOn(site, Channel::SerialSocket));
  ASSERT_TRUE(openReplyInRnano(*first, "carol@near.example")) << screenText(*first);
  // The second session asks while the first one's editor is open.
  ASSERT_TRUE(waitForScreen(*second, "widgets"));
  send(*second, "a ");
  ASSERT_TRUE(waitForScreen(*second, "So are wheels."));
  ASSERT_TRUE(sendAndWaitFor(*second, "r", "another reply is being written - press any key"));
  send(*second, "x");
  ASSERT_TRUE(typeAndLeave(*first, "From the first session.")) << screenText(*first);
  EXPECT_EQ(sendAndQuit(*first), 0);
  // Now the second one may write its own.
  ASSERT_TRUE(waitForScreen(*second, "So are wheels."));
  send(*second, "r");
  ASSERT_TRUE(waitForScreen(*second, "Reply-To:"));
  send(*second, "dave@far.example\r");
  ASSERT_TRUE(waitForScreen(*second, "alice.mai", 15000)) << screenText(*second);
  ASSERT_TRUE(typeAndLeave(*second, "From the second session.")) << screenText(*second);
  EXPECT_EQ(sendAndQuit(*second), 0);

  struct Job {
    const char* number;
    const char* recipient;
    const char* text;
    const char* other;
  } jobs[] = {{"0041", "carol@near.example", "From the first session.", "second session"},
              {"0042", "dave@far.example", "From the second session.", "first session"}};
  for (const Job& job : jobs) {
    const std::string data = site.read("spool/hub/" + std::string(job.number) + ".DAT");
    EXPECT_NE(data.find("\nTo: " + std::string(job.recipient) + "\n"), std::string::npos) << data;
    EXPECT_NE(data.find(std::string("\n") + job.text + "\n"), std::string::npos) << data;
    EXPECT_EQ(data.find(job.other), std::string::npos) << data;
    EXPECT_NE(site.read("spool/hub/" + std::string(job.number) + ".XQT")
                  .find("\nC rmail " + std::string(job.recipient) + "\n"),
              std::string::npos);
  }
}

TEST(ReplyEditor, HangUpAndSignalsWhileTheEditorRunsEndItAndTheProgram) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  struct Case {
    const char* name;
    Channel channel;
    int signal;  ///< 0: the caller hangs up
    int code;
  } cases[] = {
      {"hang-up on a socket", Channel::SerialSocket, 0, 129},
      {"SIGTERM on a socket", Channel::SerialSocket, SIGTERM, 128 + SIGTERM},
      {"SIGHUP on a socket", Channel::SerialSocket, SIGHUP, 128 + SIGHUP},
      {"SIGTERM on a pseudo-terminal", Channel::SerialPty, SIGTERM, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    Site site = editorSite();
    auto p = launch(doorOn(site, c.channel));
    ASSERT_TRUE(openReplyInRnano(*p, "")) << c.name << "\n" << screenText(*p);
    if (c.signal == 0)
      closeInput(*p);
    else
      ::kill(p->pid, c.signal);
    EXPECT_EQ(waitExit(*p), c.code) << c.name;
    EXPECT_EQ(processesUnder(site), 0) << c.name << ": the editor is still running";
    EXPECT_FALSE(site.exists("spool/hub/0041.cmd")) << c.name;
  }
}

TEST(ReplyEditor, SentMailParsesStrictly) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  VANTREL_NEEDS_TOOL(pythonMissing());
  // A name with an unbalanced parenthesis, a full name with a backslash, and
  // a zone five hours west of UTC.
  Site site = editorSite("tricia@far.example.com (\"Tricia Porth (202\")");
  site.users[0].fullName = "Alice \\ Smith (x";
  site.writePassword();
  std::vector<std::string> env = site.env();
  for (std::string& entry : env)
    if (entry.rfind("TZ=", 0) == 0) entry = "TZ=EST5EDT";
  Launch how = doorOn(site, Channel::SerialSocket);
  how.env = env;
  auto p = launch(how);
  ASSERT_TRUE(openReplyInRnano(*p, "")) << screenText(*p);
  ASSERT_TRUE(typeAndLeave(*p, "Parsed strictly.")) << screenText(*p);
  ASSERT_EQ(sendAndQuit(*p), 0);
  const std::string data = site.read("spool/hub/0041.DAT");
  // The message after its UUCP envelope line, as rmail hands it on.
  EXPECT_EQ(strictMailProblems(data.substr(data.find('\n') + 1)), "") << data;
  EXPECT_NE(data.find("\nTo: tricia@far.example.com (\"Tricia Porth \\(202\")\n"),
            std::string::npos)
      << data;
  EXPECT_NE(data.find("\nFrom: alice@scratch.example.org (Alice \\\\ Smith \\(x)\n"),
            std::string::npos)
      << data;
  EXPECT_TRUE(
      std::regex_search(data, std::regex("\nDate: [A-Z][a-z]{2}, [0-9]{1,2} [A-Z][a-z]{2} "
                                         "20[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} -0[45]00\n")))
      << data;
}
