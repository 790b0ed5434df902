// What a caller who is not trusted cannot do, each proved on the built door
// program: write outside the home directory, leave the user root with the
// user name, reach a forward file through a crafted address, get an editor
// that is not confined, edit an article, change the sender of a reply, or
// hand options to rmail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

const std::string Group = "comp.misc";
const std::string GroupDir = Site::groupPath(Group);
const std::string OwnFrom = "From: alice@scratch.example.org (Alice Smith)";

int stepTimeoutMs() { return sanitizerBuild() ? 30000 : 15000; }

std::string articleText(const std::vector<std::string>& extraHeaders = {}, int bodyLines = 2) {
  std::string text =
      "From: Bob Jones <bob@far.example.com>\nNewsgroups: comp.misc\n"
      "Subject: widgets\nDate: 5 Jun 1995 12:00:00 GMT\n"
      "Message-ID: <w1@far.example.com>\n";
  for (const std::string& header : extraHeaders) text += header + "\n";
  text += "\n";
  for (int n = 1; n <= bodyLines; ++n) text += "body line " + std::to_string(n) + "\n";
  return text + "End of article.\n";
}

/// A site whose comp.misc holds one article, with an editor script that
/// runs the shell commands given on the reply file ($last).
Site replySite(const std::string& edit = "", const std::vector<std::string>& extraHeaders = {}) {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  site.write(GroupDir + "/1", articleText(extraHeaders));
  writeScript(site, "bin/edit.sh", "for f; do last=\"$f\"; done\n" + edit + "\n");
  return site;
}

/// A text with LF line ends turned into CR LF ones.
std::string crlfText(const std::string& text) {
  std::string converted;
  for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return converted;
}

/// Every regular file of the site outside `except` (a relative directory),
/// with its contents.
std::map<std::string, std::string> filesOutside(const Site& site, const std::string& except) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(site.root)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), site.root).string();
    if (relative.rfind(except + "/", 0) == 0) continue;
    files[relative] = site.read(relative);
  }
  return files;
}

/// The header lines of a mail text (up to its first empty line).
std::vector<std::string> headerLines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(lineEnd, start);
    if (end == std::string::npos || end == start) break;
    lines.push_back(text.substr(start, end - start));
    start = end + lineEnd.size();
  }
  return lines;
}

/// Steps that open the article, reply with `answer` and give `key` at the
/// send, edit or quit question.
std::vector<Step> replySteps(const std::string& answer, const std::string& key) {
  return {{"more on later screen(s)", "a "},
          {"End of article.", "r"},
          {"Reply-To: ", answer + "\r"},
          {SendQuestion, key}};
}

}  // namespace

TEST(Security, UntrustedWriteStaysInTheHomeDirectory) {
  Site site = replySite();
  site.write("user/bob/join", "comp.misc 0\r\n");
  site.write("user/alice/kept", "old\r\n");
  const std::map<std::string, std::string> before = filesOutside(site, "user/alice");
  // Every name that could reach a file names one inside the site, where the
  // comparison below would see it; the names inside the home directory that
  // are refused name the program's own files.
  std::string backslashed = site.root;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  struct Case {
    std::string typed;
    const char* writes;  ///< the file in the home directory it writes; nullptr: refused
  };
  const Case cases[] = {
      {"saved", "saved"},
      {"kept", "kept"},  // extended
      {"./join", nullptr},
      {"join\\", nullptr},
      {"JOIN", nullptr},
      {"JOIN.LCK", nullptr},
      {"Kill.bak", nullptr},
      {"sub\\..\\mailsig", nullptr},
      {"c:kill", nullptr},
      {"d:\\x", nullptr},
      {"c:\\loose", nullptr},
      {"c:/user/bob/y", nullptr},
      {site.path("abs"), nullptr},
      {backslashed + "\\abs", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {"../bob/x", nullptr},
      {"sub/../../bob/x", nullptr},
      {"../bob/join", nullptr},
      {"..\\bob\\join", nullptr},
      {"a/../../../x", nullptr},
  };
  std::vector<Step> steps = {{"more on later screen(s)", "a "}};
  for (const Case& c : cases) {
    steps.push_back({"End of article.", "w"});
    steps.push_back({"file name: ", c.typed + "\r"});
    steps.push_back({c.writes != nullptr ? WrittenNotice : RefusedNameNotice, " "});
  }
  steps.push_back({"End of article.", "n"});
  Session session = startSession(editorDoorLaunch(site), steps);
  ASSERT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);

  // Only the plain names were written, inside the home directory, and
  // nothing outside it changed.
  const std::string article = crlfText(articleText());
  EXPECT_EQ(site.read("user/alice/saved"), article);
  EXPECT_EQ(site.read("user/alice/kept"), "old\r\n" + article);
  EXPECT_EQ(filesOutside(site, "user/alice"), before);
  std::set<std::string> home;
  for (const auto& entry : fs::directory_iterator(site.path("user/alice")))
    home.insert(entry.path().filename());
  EXPECT_EQ(home, (std::set<std::string>{"saved", "kept", "join", "join.bak", "join.lck"}));
  EXPECT_EQ(site.joinText(), Group + " 1\r\n");
}

TEST(Security, WriteNameTooLongForItsPathIsRefusedNotCut) {
  // Under a home directory of 250 characters, "joinx" would be cut to the
  // join file's own path.
  const std::string user(242, 'u');
  Site site = makeSite({SiteUser{user, "Long Name"}});
  site.setJoin({Group + " 0"}, user);
  site.write(GroupDir + "/1", articleText());
  Launch how = editorDoorLaunch(site);
  how.args[1] = user;
  Session session = startSession(how, {{"more on later screen(s)", "a "},
                                       {"End of article.", "w"},
                                       {"file name: ", "joinx\r"},
                                       {RefusedNameNotice, " "},
                                       {"End of article.", "n"}});
  ASSERT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  EXPECT_EQ(site.joinText(user), Group + " 1\r\n");
  EXPECT_FALSE(site.exists("user/" + user + "/joinx"));
}

TEST(Security, UserNameCannotLeaveTheUserRoot) {
  Site site = makeSite();
  site.write("victim/join", "comp.misc 0\r\n");
  site.write("user/bob/join", "comp.misc 0\r\n");
  const std::map<std::string, std::string> before = filesOutside(site, "-");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {{"-u", "../victim"}, {}},    {{"../victim"}, {}},  // a stray word
      {{}, {"NET_NAME=../VICTIM"}}, {{"-u", "..\\victim"}, {}}, {{"-u", "bob/../../victim"}, {}},
      {{"-u", "/victim"}, {}},      {{"-u", "c:victim"}, {}},   {{"-u", ".."}, {}},
  };
  for (const Case& c : cases) {
    Launch how;
    how.binary = doorBinary();
    how.args = c.args;
    how.args.insert(how.args.end(), {"-f", "Eve"});
    how.env = site.env(c.env);
    how.channel = Channel::SerialPipe;
    Finished run = runToEnd(how);
    const std::string shown = c.args.empty() ? c.env[0] : c.args.back();
    EXPECT_EQ(run.code(), 1) << shown;
    EXPECT_NE(run.output.find(" cannot be used: a user name may not be . or .. nor hold \\ / : "
                              "blanks or control characters\r\n"),
              std::string::npos)
        << shown << "\n"
        << run.output;
    EXPECT_EQ(run.output.find("user: "), std::string::npos) << shown;
  }
  EXPECT_EQ(filesOutside(site, "-"), before);
}

TEST(Security, ForwardFileIsReadOnlyForPlainLocalNames) {
  // Each crafted recipient would reach one of these files if it were taken
  // as a user name; only the plain name's own forward file counts.
  Site site = replySite("cat \"$last\" >> \"$LOGFILE\"");
  site.write("bob/forward", "stolen-1@evil.example\r\n");         // user\..\bob
  site.write("user/etc/forward", "stolen-2@evil.example\r\n");    // user\/etc
  site.write("forward", "stolen-3@evil.example\r\n");             // user\..
  site.write("user/forward", "stolen-4@evil.example\r\n");        // user\.
  site.write("user/carol/forward", "stolen-5@evil.example\r\n");  // user\bob\..\carol
  site.write("user/dave/forward", "dave@elsewhere.example\r\n");
  const std::vector<std::string> recipients = {"../bob",         "/etc",     "..",  ".",
                                               "bob\\..\\carol", "c:\\dave", "dave"};
  // A "\" is never handed to a mailer: those answers are refused before the
  // editor opens, and no reply is written for them.
  auto refused = [](const std::string& recipient) {
    return recipient.find('\\') != std::string::npos;
  };
  std::vector<Step> steps = {{"more on later screen(s)", "a "}};
  for (const std::string& recipient : recipients) {
    steps.push_back({"End of article.", "r"});
    steps.push_back({"Reply-To: ", recipient + "\r"});
    steps.push_back(refused(recipient) ? Step{RefusedNotice, " "} : Step{SendQuestion, "q"});
  }
  steps.push_back({"End of article.", "n"});
  Session session =
      startSession(editorDoorLaunch(site, {}, {"LOGFILE=" + site.path("replies.log")}), steps);
  ASSERT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  const std::string replies = site.read("replies.log");
  EXPECT_EQ(replies.find("evil.example"), std::string::npos) << replies;
  for (const std::string& recipient : recipients) {
    const std::string to = recipient == "dave" ? "dave@elsewhere.example" : recipient;
    EXPECT_EQ(replies.find("\r\nTo: " + to + "\r\n") == std::string::npos, refused(recipient))
        << recipient;
  }
}

TEST(Security, EditorIsConfinedForACallerWhoIsNotTrusted) {
  // Stand-ins for an editor, nano and rnano record how they were started.
  Site site = replySite();
  const std::string record =
      "{ echo \"program $(basename \"$0\")\"; for a; do echo \"arg $a\"; done; "
      "env | sed 's/^/env /'; } > \"" +
      site.path("editor.log") + "\"\n";
  for (const char* name : {"bin/edit.sh", "bin/nano", "bin/rnano"}) writeScript(site, name, record);
  const std::string path = "PATH=" + site.path("bin") + ":/usr/bin:/bin";
  const std::vector<std::string> loud = {path, "SHELL=/bin/bash", "EDITOR=vim", "VISUAL=vim"};
  struct Case {
    const char* name;
    std::string binary;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string program;
    bool confined;
  };
  const Case cases[] = {
      {"door, any editor", doorBinary(), {"-e", site.path("bin/edit.sh")}, loud, "edit.sh", true},
      {"door, nano by path", doorBinary(), {"-e", site.path("bin/nano")}, loud, "nano", true},
      {"door, nano on PATH", doorBinary(), {"-e", "nano"}, loud, "nano", true},
      {"door, rnano from EDITOR",
       doorBinary(),
       {},
       {path, "SHELL=/bin/bash", "EDITOR=rnano"},
       "rnano",
       true},
      {"door, the default editor", doorBinary(), {}, {path, "SHELL=/bin/bash"}, "rnano", true},
      {"console caller on a port", localBinary(), {"-p", "0", "-e", "nano"}, loud, "nano", true},
      {"trusted console", localBinary(), {"-e", "nano"}, loud, "nano", false},
  };
  for (const Case& c : cases) {
    site.remove("editor.log");
    site.setJoin({Group + " 0"});
    Launch how;
    how.binary = c.binary;
    how.args = {"-u", "alice"};
    how.args.insert(how.args.end(), c.args.begin(), c.args.end());
    how.env = site.env(c.env);
    how.channel = Channel::SerialPipe;
    std::vector<Step> steps = replySteps("", "q");
    steps.push_back({"End of article.", "n"});
    Session session = startSession(how, steps);
    ASSERT_EQ(runSession(session, stepTimeoutMs()), "") << c.name;
    EXPECT_EQ(sessionExitCode(session), 0) << c.name;
    const std::vector<std::string> log = splitLines(site.read("editor.log"), "\n");
    ASSERT_GE(log.size(), 1u) << c.name;
    EXPECT_EQ(log[0], "program " + c.program) << c.name;
    std::vector<std::string> args;
    bool shellFalse = false, otherEditor = false;
    for (const std::string& line : log) {
      if (line.rfind("arg ", 0) == 0) args.push_back(line.substr(4));
      shellFalse = shellFalse || line == "env SHELL=/bin/false";
      otherEditor =
          otherEditor || line.rfind("env EDITOR=", 0) == 0 || line.rfind("env VISUAL=", 0) == 0;
    }
    ASSERT_FALSE(args.empty()) << c.name;
    const bool nano = c.program == "nano" || c.program == "rnano";
    EXPECT_EQ(args.front() == "--restricted", c.confined && nano) << c.name << ": " << args.front();
    EXPECT_EQ(args.back(), site.path("tmp/alice.mai")) << c.name;
    EXPECT_EQ(shellFalse, c.confined) << c.name;
    EXPECT_EQ(otherEditor, !c.confined) << c.name;
  }
}

TEST(Security, EditKeyIsRefusedForACallerWhoIsNotTrusted) {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  writeScript(site, "bin/edit.sh",
              "for f; do last=\"$f\"; done\n"
              "echo \"$last\" > \"" +
                  site.path("editor.log") +
                  "\"\n"
                  "echo 'Subject: edited' > \"$last\"\n");
  const std::string article = articleText({}, 40);
  struct Case {
    const char* name;
    std::string binary;
    std::vector<std::string> args;
    bool trusted;
  };
  const Case cases[] = {
      {"door", doorBinary(), {}, false},
      {"door with -t", doorBinary(), {"-t"}, true},
      {"door, -p after -t", doorBinary(), {"-t", "-p", "0"}, false},
      {"console on a port", localBinary(), {"-p", "0"}, false},
      {"console", localBinary(), {}, true},
  };
  // "keys" at the first page's wait (its last line is body line 16), then
  // "?": the help page shows the pager still has the article, whatever the
  // keys did. What was written from the page's last line to the help page.
  auto pageToHelp = [&](const Case& c, const std::string& keys) {
    site.write(GroupDir + "/1", article);
    site.setJoin({Group + " 0"});
    site.remove("editor.log");
    Launch how = editorDoorLaunch(site, c.args);
    how.binary = c.binary;
    const bool console = c.binary == localBinary() && c.args.empty();
    how.channel = console ? Channel::Console : Channel::SerialPipe;
    Session session = startSession(how, {{"more on later screen(s)", "a "},
                                         {"body line 16", keys + "?"},
                                         {"press any key to return", "!n"}});
    EXPECT_EQ(runSession(session, stepTimeoutMs()), "") << c.name;
    EXPECT_EQ(sessionExitCode(session), 0) << c.name;
    const std::string& out = session.program->output;
    const std::size_t page = out.find("body line 16");
    return page == std::string::npos
               ? ""
               : out.substr(page, out.find("press any key to return", page) - page);
  };
  for (const Case& c : cases) {
    const std::string shown = pageToHelp(c, "e");
    EXPECT_EQ(site.exists("editor.log"), c.trusted) << c.name;
    EXPECT_EQ(site.read(GroupDir + "/1") == article, !c.trusted) << c.name;
    // Refused, "e" writes nothing at all: the screen stays as it was.
    if (!c.trusted) {
      EXPECT_EQ(shown, pageToHelp(c, "")) << c.name;
    }
  }
}

TEST(Security, SenderOfAReplyCannotBeChanged) {
  struct Case {
    const char* name;
    std::string edit;
  };
  const Case cases[] = {
      {"envelope rewritten", "sed -i '1s/^From alice /From mallory /' \"$last\""},
      {"trace line rewritten", "sed -i '2s/.*/Received: by evil.example (mallory)/' \"$last\""},
      {"recipient trace rewritten", "sed -i '4s/.*/       for mallory@evil.example/' \"$last\""},
      {"lower-case from", "sed -i 's/^From: alice@.*/from: x/' \"$last\""},
      {"From: line deleted", "sed -i '/^From: /d' \"$last\""},
      {"second From: added",
       "sed -i 's/^\\(From: alice@.*\\)$/\\1\\nFrom: mallory@evil.example/' \"$last\""},
      {"From: folded on",
       "sed -i 's/^\\(From: alice@.*\\)$/\\1\\n mallory@evil.example/' \"$last\""},
      {"blank before the colon",
       "sed -i 's/^From: alice@.*/From : mallory@evil.example/' \"$last\""},
  };
  for (const Case& c : cases) {
    Site site = replySite(c.edit);
    std::vector<Step> steps = replySteps("", "s");
    steps.push_back({QueuedNotice, " "});
    steps.push_back({"End of article.", "n"});
    Session session = startSession(editorDoorLaunch(site), steps);
    ASSERT_EQ(runSession(session, stepTimeoutMs()), "") << c.name;
    EXPECT_EQ(sessionExitCode(session), 0) << c.name;

    const std::string data = site.read("spool/hub/0041.DAT");
    const std::vector<std::string> head = headerLines(data, "\n");
    ASSERT_GE(head.size(), 5u) << c.name << "\n" << data;
    EXPECT_EQ(head[0].rfind("From alice  ", 0), 0u) << c.name << ": " << head[0];
    EXPECT_TRUE(head[0].ends_with(" remote from scratch")) << c.name << ": " << head[0];
    EXPECT_EQ(head[1], "Received: by scratch.example.org (vantrel) via UUCP") << c.name;
    EXPECT_EQ(head[2], "       for <bob@far.example.com>;") << c.name;
    // The trace's date is the Date: header's.
    EXPECT_NE(std::find(head.begin(), head.end(), "Date: " + head[3].substr(7)), head.end())
        << c.name << ": " << head[3];
    const std::string copy = site.read("spool/outbox/far.1");
    const std::vector<std::string> copyHead = headerLines(copy, "\r\n");
    ASSERT_GE(copyHead.size(), 2u) << c.name;
    EXPECT_EQ(copyHead[0].rfind("From alice  ", 0), 0u) << c.name;
    EXPECT_EQ(copyHead[0].find("remote from"), std::string::npos) << c.name;
    for (const auto* lines : {&head, &copyHead}) {
      int from = 0;
      for (const std::string& line : *lines) {
        EXPECT_EQ(line.find("mallory"), std::string::npos) << c.name << ": " << line;
        std::string name = line.substr(0, line.find(':'));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (name == "from") {
          ++from;
          EXPECT_EQ(line, OwnFrom) << c.name;
        }
      }
      EXPECT_GE(from, 1) << c.name;
    }
    EXPECT_EQ(site.read("spool/hub/0041.XQT").rfind("U alice scratch\n", 0), 0u) << c.name;
  }
}

TEST(Security, AddressCannotPassOptionsToRmail) {
  // The article's own Reply-To: is an option too, for the empty answer.
  Site site = replySite("", {"Reply-To: -oQ/tmp"});
  site.write("user/bob/forward", "-oQ/tmp\r\n");
  const std::vector<std::string> answers = {"-oQ/tmp", "a b", "-", "--",
                                            "x -oi",   "bob", "",  "a@b.example,c@d.example"};
  std::vector<Step> steps = {{"more on later screen(s)", "a "}};
  for (const std::string& answer : answers) {
    steps.push_back({"End of article.", "r"});
    steps.push_back({"Reply-To: ", answer + "\r"});
    steps.push_back({RefusedNotice, "!"});  // before the editor opens
  }
  steps.push_back({"End of article.", "n"});
  Session session = startSession(editorDoorLaunch(site), steps);
  ASSERT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  EXPECT_EQ(occurrences(session.program->output, RefusedNotice), static_cast<int>(answers.size()));
  EXPECT_EQ(site.read("waffle/system/seqf"), "0041\r\n");
  EXPECT_TRUE(fs::is_empty(site.path("spool/hub")));
  EXPECT_TRUE(fs::is_empty(site.path("spool/outbox")));
}
