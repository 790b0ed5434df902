// Every input that comes from outside the program, in each of its bad forms:
// missing, empty, binary, overlong, of the wrong type (a directory where a
// file belongs), unreadable, a symbolic link that loops, names longer than
// DOS allowed, numbers past 32 bits. Each row gives the message the caller
// sees and the exit code, and the user's files are left as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "other_account.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

const std::string Group = "comp.misc";
const std::string GroupDir = Site::groupPath(Group);
const std::string Megabyte(1 << 20, 'x');
/// As long as one word of a command line or environment may be (128 KB).
const std::string LongWord(100000, 'x');

int stepTimeoutMs() { return sanitizerBuild() ? 30000 : 15000; }

/// How a row's program is driven.
enum class Drive {
  Start,  ///< to its end; every selection screen is left with Q
  Reply,  ///< article 1 is replied to with `answer` and sent
  Steps,  ///< the row's own steps
};

struct Row {
  std::string input;  ///< what comes from outside
  std::string form;   ///< its bad form
  std::function<void(Site&, Launch&)> prepare;
  int code;
  std::string message;  ///< a line the caller is shown (standard error with onStderr)
  Drive drive = Drive::Start;
  std::string answer;        ///< Reply: the answer at "Reply-To: "
  std::vector<Step> script;  ///< Steps
  bool asNobody = false;     ///< run as nobody when the tests run as root
  bool onStderr = false;
  bool piece = false;                    ///< the message is part of a line (a prompt)
  std::optional<std::string> joinAfter;  ///< the join file after the run; unset: unchanged

  Row(std::string what, std::string how, std::function<void(Site&, Launch&)> change, int exitCode,
      std::string shown)
      : input(std::move(what)),
        form(std::move(how)),
        prepare(std::move(change)),
        code(exitCode),
        message(std::move(shown)) {}
  Row reply(const std::string& typed) && {
    drive = Drive::Reply;
    answer = typed;
    return std::move(*this);
  }
  Row steps(std::vector<Step> keys) && {
    drive = Drive::Steps;
    script = std::move(keys);
    return std::move(*this);
  }
  Row unreadable() && {
    asNobody = true;
    return std::move(*this);
  }
  Row stderrLine() && {
    onStderr = true;
    return std::move(*this);
  }
  Row partOfLine() && {
    piece = true;
    return std::move(*this);
  }
  Row join(const std::string& text) && {
    joinAfter = text;
    return std::move(*this);
  }
};

std::string ioReport(int number, const std::string& operation, const std::string& path) {
  return "input/output error " + std::to_string(number) + " (" + std::strerror(number) +
         ") while " + operation + " " + path;
}

std::string binaryBytes() {
  std::string bytes;
  for (int round = 0; round < 4; ++round)
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// The bad forms, applied to a file of the site.
void makeDirectory(Site& site, const std::string& relative) {
  site.remove(relative);
  fs::create_directories(site.path(relative));
}
void makeLoop(Site& site, const std::string& relative) {
  site.remove(relative);
  fs::create_directories(fs::path(site.path(relative)).parent_path());
  fs::create_symlink(fs::path(relative).filename(), site.path(relative));
}
void makeUnreadable(Site& site, const std::string& relative, const std::string& content = "x\r\n") {
  site.write(relative, content);
  chmod(site.path(relative).c_str(), 0);
}

/// Describes a path: its type and, for a regular file, its bytes.
std::string stateOf(const Site& site, const std::string& relative) {
  struct stat info;
  if (lstat(site.path(relative).c_str(), &info) != 0) return "missing";
  if (S_ISDIR(info.st_mode)) return "directory";
  if (S_ISLNK(info.st_mode)) return "link";
  return "file " + std::to_string(info.st_mode & 07777) + " " + site.read(relative);
}

/// The files that must come through every row as they were (the join file
/// is checked on its own).
const char* const KeptFiles[] = {
    "user/alice/kill",       "user/alice/mailsig",   "user/bob/forward", "waffle/system/static",
    "waffle/admin/password", "waffle/system/usenet", "news/comp/misc/1"};

Site rowSite() {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  site.write(GroupDir + "/1",
             "From: Bob Jones <bob@far.example.com>\nNewsgroups: comp.misc\nSubject: widgets\n"
             "Date: 5 Jun 1995 12:00:00 GMT\n\nbody line\nEnd of article.\n");
  writeScript(site, "bin/edit.sh", "exit 0\n");
  return site;
}

/// Leaves whatever the program waits at (a press-any-key, the pager, a
/// selection screen) until it ends.
void finish(Program& program) {
  for (int i = 0; i < 10 && !program.exited; ++i) {
    send(program, "nQ");
    if (waitUntil(
            program, [&] { return program.exited; }, 1000))
      break;
  }
  waitExit(program, stepTimeoutMs());
}

struct Outcome {
  int code = -1;
  std::string output;
  std::string stderrText;
  std::string failure;
};

Outcome drive(const Row& row, const Launch& how) {
  Outcome outcome;
  if (row.drive == Drive::Start) {
    Finished run = runToEnd(how);
    outcome.code = run.code();
    outcome.output = run.output;
    outcome.stderrText = run.stderrText;
    return outcome;
  }
  std::vector<Step> steps = row.script;
  // An address that cannot be used is refused before the editor opens.
  if (row.drive == Drive::Reply)
    steps = {{"more on later screen(s)", "a "},
             {"End of article.", "r"},
             {"Reply-To: ", row.answer + "\r"},
             row.message == RefusedNotice ? Step{RefusedNotice, " "} : Step{SendQuestion, "s"}};
  Session session = startSession(how, steps);
  while (!session.failed && session.next < session.steps.size())
    advanceSession(session, 50, stepTimeoutMs());
  outcome.failure = session.failure;
  if (!session.failed) finish(*session.program);
  outcome.code = sessionExitCode(session);
  outcome.output = session.program->output;
  outcome.stderrText = stderrText(*session.program);
  return outcome;
}

void runRows(const std::vector<Row>& rows) {
  // A file made unreadable stops only a program that runs under another
  // account than root; without a usable one those rows are left out.
  const std::string accountProblem = otherAccountProblem();
  int leftOut = 0;
  for (const Row& row : rows) {
    const std::string name = row.input + ", " + row.form;
    if (row.asNobody && !accountProblem.empty()) {
      ++leftOut;
      continue;
    }
    Site site = rowSite();
    Launch how = editorDoorLaunch(site);
    row.prepare(site, how);
    if (row.asNobody) {
      giveSiteToRunner(site);
      how.account = OtherAccount;
    }
    std::map<std::string, std::string> before;
    for (const char* file : KeptFiles) before[file] = stateOf(site, file);
    const std::string joinBefore = stateOf(site, "user/alice/join");

    Outcome outcome = drive(row, how);
    EXPECT_EQ(outcome.failure, "") << name;
    EXPECT_EQ(outcome.code, row.code) << name << "\n" << tail(outcome.output) << outcome.stderrText;
    const std::string& shown = row.onStderr ? outcome.stderrText : outcome.output;
    const std::string lineEnd = row.onStderr ? "\n" : "\r\n";
    EXPECT_NE(shown.find(row.piece ? row.message : row.message + lineEnd), std::string::npos)
        << name << ": no \"" << row.message << "\" in\n"
        << tail(shown);
    // Standard error is a file of its own here, as a sysop's log is: every
    // failure the caller is shown is there too, once, the program named.
    if (row.code != 0 && !row.onStderr) {
      const std::string logged = "vantrel: " + row.message + (row.piece ? "" : "\n");
      EXPECT_EQ(occurrences(outcome.stderrText, logged), 1)
          << name << ": \"" << logged << "\" not once in\n"
          << tail(outcome.stderrText);
    }
    for (const char* file : KeptFiles)
      EXPECT_EQ(stateOf(site, file), before[file]) << name << ": " << file;
    if (row.joinAfter) {
      EXPECT_EQ(site.joinText(), *row.joinAfter) << name;
    } else {
      EXPECT_EQ(stateOf(site, "user/alice/join"), joinBefore) << name;
    }
  }
  if (leftOut > 0)
    GTEST_SKIP() << leftOut << " rows with an unreadable file were left out: " << accountProblem;
}

/// Edits the launch: the word after `option` becomes `value` (added when absent).
void setOption(Launch& how, const std::string& option, const std::string& value) {
  for (std::size_t i = 0; i + 1 < how.args.size(); ++i)
    if (how.args[i] == option) {
      how.args[i + 1] = value;
      return;
    }
  how.args.push_back(option);
  how.args.push_back(value);
}

/// Replaces or adds an environment entry ("NAME=value"); "NAME" alone removes it.
void setEnv(Launch& how, const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('='));
  std::erase_if(how.env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
  if (entry.find('=') != std::string::npos) how.env.push_back(entry);
}

const std::string StaticPath = "c:\\waffle\\system\\static";
const std::string PasswordPath = "c:\\waffle\\admin\\password";
const std::string ForumSetMessage = "could not open forum set file c:\\waffle\\system\\usenet";
const std::string JoinMessage = "join file c:\\user\\alice\\join not found.";
const std::string SequencePath = "c:\\waffle\\system\\seqf";
const std::string Read = "comp.misc 1\r\n";

const std::string EditorFailed = "the editor could not be started - nothing sent - press any key ";

/// Reply steps for an editor that cannot be started.
std::vector<Step> replyWithFailingEditor() {
  return {{"more on later screen(s)", "a "},
          {"End of article.", "r"},
          {"Reply-To: ", "\r"},
          {EditorFailed, "!"}};
}

/// Article 1 made long enough for the pager to wait at a full page, whose
/// last line is "body line 16" (door profile).
void writeLongArticle(Site& site) {
  std::string text =
      "From: Bob Jones <bob@far.example.com>\nNewsgroups: comp.misc\nSubject: widgets\n"
      "Date: 5 Jun 1995 12:00:00 GMT\n\n";
  for (int n = 1; n <= 40; ++n) text += "body line " + std::to_string(n) + "\n";
  site.write(GroupDir + "/1", text + "End of article.\n");
}

}  // namespace

TEST(BadInput, CommandLine) {
  std::vector<Row> rows;
  rows.push_back({"-u", "missing", [](Site&, Launch& how) { how.args = {"-u"}; }, 1,
                  "usage: vantrel [options]"});
  rows.push_back({"-u", "empty", [](Site&, Launch& how) { setOption(how, "-u", ""); }, 1,
                  "usage: vantrel [options]"});
  rows.push_back(
      {"-u", "binary", [](Site&, Launch& how) { setOption(how, "-u", "\x01\x7f"); }, 1,
       "user name ?? cannot be used: a user name may not be . or .. nor hold \\ / : blanks or "
       "control characters"});
  rows.push_back({"-u", "overlong",
                  [](Site&, Launch& how) {
                    setOption(how, "-u", std::string(300, 'u'));
                    setOption(how, "-f", "X");
                  },
                  1, "join file c:\\user\\" + std::string(247, 'u') + " not found."});
  rows.push_back({"-u", "longer than 14 characters",
                  [](Site& site, Launch& how) {
                    site.setJoin({Group + " 0"}, "averyverylongusername");
                    setOption(how, "-u", "averyverylongusername");
                    setOption(how, "-f", "Long_Name");
                  },
                  0, "user: averyverylongusername"});
  rows.push_back({"-u", "an option that is none",
                  [](Site&, Launch& how) {
                    how.args = {"-x", "-f", "X"};
                  },
                  1, "join file c:\\user\\-x\\join not found."});
  rows.push_back({"-p", "past 32 bits",
                  [](Site&, Launch& how) { setOption(how, "-p", "4294967297"); }, 0,
                  "user: alice"});
  rows.push_back({"-p", "not a port", [](Site&, Launch& how) { setOption(how, "-p", "7"); }, 1,
                  "  valid numbers are 0 (COM1) and 1 (COM2)"});
  rows.push_back({"-n", "overlong", [](Site&, Launch& how) { setOption(how, "-n", LongWord); }, 0,
                  "not joined to " + std::string(255, 'x') + " - starting at top of join file"});
  rows.push_back(
      {"-n", "binary", [](Site&, Launch& how) { setOption(how, "-n", "\x01\x02"); }, 0,
       "not a group name: ?? - starting at top of join file"});  // control bytes as stand-ins
  rows.push_back({"-s", "a directory", [](Site&, Launch& how) { setOption(how, "-s", "."); }, 1,
                  "could not open forum set file c:\\waffle\\system\\."});
  rows.push_back(
      {"-s", "overlong", [](Site&, Launch& how) { setOption(how, "-s", LongWord); }, 1,
       "could not open forum set file c:\\waffle\\system\\" + std::string(255 - 17, 'x')});
  rows.push_back({"-s", "longer than 14 characters",
                  [](Site& site, Launch& how) {
                    site.write("waffle/system/averyverylongforumset", "DEFAULT /dir=c:\\news\r\n");
                    setOption(how, "-s", "averyverylongforumset");
                  },
                  0, "forum set: averyverylongforumset"});
  rows.push_back(Row{"-e", "missing",
                     [](Site&, Launch& how) { setOption(how, "-e", "c:\\no\\such\\editor"); }, 0,
                     EditorFailed}
                     .steps(replyWithFailingEditor())
                     .partOfLine()
                     .join(Read));
  rows.push_back(Row{"-e", "a directory",
                     [](Site&, Launch& how) { setOption(how, "-e", "c:\\waffle"); }, 0,
                     EditorFailed}
                     .steps(replyWithFailingEditor())
                     .partOfLine()
                     .join(Read));
  runRows(rows);
}

TEST(BadInput, Environment) {
  std::vector<Row> rows;
  rows.push_back({"WAFFLE", "missing", [](Site&, Launch& how) { setEnv(how, "WAFFLE"); }, 1,
                  "must set WAFFLE environment variable"});
  rows.push_back({"WAFFLE", "empty", [](Site&, Launch& how) { setEnv(how, "WAFFLE="); }, 1,
                  "must set WAFFLE environment variable"});
  rows.push_back({"WAFFLE", "a directory",
                  [](Site&, Launch& how) { setEnv(how, "WAFFLE=c:\\waffle\\system"); }, EISDIR,
                  ioReport(EISDIR, "opening", "c:\\waffle\\system")});
  rows.push_back({"WAFFLE", "a missing file",
                  [](Site&, Launch& how) { setEnv(how, "WAFFLE=c:\\waffle\\nothing"); }, ENOENT,
                  ioReport(ENOENT, "opening", "c:\\waffle\\nothing")});
  rows.push_back({"WAFFLE", "overlong",
                  [](Site&, Launch& how) { setEnv(how, "WAFFLE=c:\\" + LongWord); }, ENOENT,
                  ioReport(ENOENT, "opening", "c:\\" + std::string(252, 'x'))});
  rows.push_back({"WAFFLE", "binary",
                  [](Site&, Launch& how) { setEnv(how, "WAFFLE=c:\\waffle\\system\\st\x01tic"); },
                  ENOENT, ioReport(ENOENT, "opening", "c:\\waffle\\system\\st\x01tic")});
  rows.push_back({"WAFVERSION", "overlong",
                  [](Site&, Launch& how) { setEnv(how, "WAFVERSION=1.640000"); }, 1,
                  "should be similar to `1.64' (without the quotes)"});
  rows.push_back({"TZ", "overlong",
                  [](Site&, Launch& how) { setEnv(how, "TZ=" + std::string(1000, 'Z')); }, 0,
                  "time zone: " + std::string(255, 'Z')});
  rows.push_back(
      {"NET_NAME", "binary",
       [](Site&, Launch& how) {
         how.args = {"-f", "X"};
         setEnv(how, "NET_NAME=\x02");
       },
       1,
       "user name ? cannot be used: a user name may not be . or .. nor hold \\ / : blanks or "
       "control characters"});
  rows.push_back(Row{"EDITOR", "missing",
                     [](Site&, Launch& how) {
                       how.args = {"-u", "alice"};
                       setEnv(how, "EDITOR=/no/such/editor");
                     },
                     0, EditorFailed}
                     .steps(replyWithFailingEditor())
                     .partOfLine()
                     .join(Read));
  rows.push_back(
      Row{"VANTREL_COM1", "missing",
          [](Site& site, Launch& how) { setEnv(how, "VANTREL_COM1=" + site.path("tty")); }, 1,
          "cannot open port device "}
          .stderrLine()
          .partOfLine());
  rows.push_back(
      Row{"VANTREL_COM1", "a directory",
          [](Site& site, Launch& how) { setEnv(how, "VANTREL_COM1=" + site.path("news")); }, 1,
          "cannot open port device "}
          .stderrLine()
          .partOfLine());
  // A regular file named by mistake would have its start overwritten.
  rows.push_back(Row{"VANTREL_COM1", "a regular file",
                     [](Site& site, Launch& how) {
                       setEnv(how, "VANTREL_COM1=" + site.path("waffle/system/static"));
                     },
                     1, "cannot open port device "}
                     .stderrLine()
                     .partOfLine());
  rows.push_back(
      {"VANTREL_DRIVE_C", "a missing directory",
       [](Site& site, Launch& how) { setEnv(how, "VANTREL_DRIVE_C=" + site.path("nothing")); },
       ENOENT, ioReport(ENOENT, "opening", StaticPath)});
  runRows(rows);
}

TEST(BadInput, WaffleFiles) {
  std::vector<Row> rows;
  // Without the static file's keys the password file is looked for under
  // an empty Waffle directory.
  const std::string noWaffle = ioReport(ENOENT, "opening", "\\admin\\password");
  rows.push_back({"static file", "missing",
                  [](Site& site, Launch&) { site.remove("waffle/system/static"); }, ENOENT,
                  ioReport(ENOENT, "opening", StaticPath)});
  rows.push_back({"static file", "empty", [](Site& site, Launch&) { site.setStatic("", true); },
                  ENOENT, noWaffle});
  rows.push_back({"static file", "binary",
                  [](Site& site, Launch&) { site.setStatic(binaryBytes(), true); }, ENOENT,
                  noWaffle});
  rows.push_back({"static file", "an overlong line",
                  [](Site& site, Launch&) {
                    site.setStatic("organ: " + Megabyte + "\r\n" + defaultStaticText(), true);
                  },
                  0, "user: alice"});
  rows.push_back({"static file", "a directory",
                  [](Site& site, Launch&) { makeDirectory(site, "waffle/system/static"); }, EISDIR,
                  ioReport(EISDIR, "opening", StaticPath)});
  rows.push_back(Row{"static file", "unreadable",
                     [](Site& site, Launch&) {
                       makeUnreadable(site, "waffle/system/static", defaultStaticText());
                     },
                     EACCES, ioReport(EACCES, "opening", StaticPath)}
                     .unreadable());
  rows.push_back({"static file", "a looping link",
                  [](Site& site, Launch&) { makeLoop(site, "waffle/system/static"); }, ELOOP,
                  ioReport(ELOOP, "opening", StaticPath)});

  rows.push_back({"password file", "missing",
                  [](Site& site, Launch&) { site.remove("waffle/admin/password"); }, ENOENT,
                  ioReport(ENOENT, "opening", PasswordPath)});
  rows.push_back({"password file", "empty",
                  [](Site& site, Launch&) { site.write("waffle/admin/password", ""); }, EIO,
                  ioReport(EIO, "reading", PasswordPath)});
  rows.push_back({"password file", "binary",
                  [](Site& site, Launch&) { site.write("waffle/admin/password", binaryBytes()); },
                  1, "user alice has no name in the password file"});
  rows.push_back({"password file", "a record cut short",
                  [](Site& site, Launch&) {
                    site.write("waffle/admin/password", std::string(256, '\0') + "alice\n");
                  },
                  EIO, ioReport(EIO, "reading", PasswordPath)});
  rows.push_back({"password file", "a directory",
                  [](Site& site, Launch&) { makeDirectory(site, "waffle/admin/password"); }, EISDIR,
                  ioReport(EISDIR, "opening", PasswordPath)});
  rows.push_back(
      Row{"password file", "unreadable",
          [](Site& site, Launch&) { chmod(site.path("waffle/admin/password").c_str(), 0); }, EACCES,
          ioReport(EACCES, "opening", PasswordPath)}
          .unreadable());
  rows.push_back({"password file", "a looping link",
                  [](Site& site, Launch&) { makeLoop(site, "waffle/admin/password"); }, ELOOP,
                  ioReport(ELOOP, "opening", PasswordPath)});

  rows.push_back({"forum-set file", "missing",
                  [](Site& site, Launch&) { site.remove("waffle/system/usenet"); }, 1,
                  ForumSetMessage});
  rows.push_back({"forum-set file", "empty",
                  [](Site& site, Launch&) { site.write("waffle/system/usenet", ""); }, 0,
                  "could not find main news directory"});
  rows.push_back({"forum-set file", "binary",
                  [](Site& site, Launch&) { site.write("waffle/system/usenet", binaryBytes()); }, 0,
                  "could not find main news directory"});
  rows.push_back({"forum-set file", "an overlong line",
                  [](Site& site, Launch&) {
                    site.write("waffle/system/usenet", "DEFAULT /dir=" + Megabyte + "\r\n");
                  },
                  0, "basedir=" + std::string(242, 'x') + "\\comp\\misc, basedirsuf=\\"});
  rows.push_back({"forum-set file", "a directory",
                  [](Site& site, Launch&) { makeDirectory(site, "waffle/system/usenet"); }, 1,
                  ForumSetMessage});
  rows.push_back(Row{"forum-set file", "unreadable",
                     [](Site& site, Launch&) {
                       makeUnreadable(site, "waffle/system/usenet", "DEFAULT /dir=c:\\news\r\n");
                     },
                     1, ForumSetMessage}
                     .unreadable());
  rows.push_back({"forum-set file", "a looping link",
                  [](Site& site, Launch&) { makeLoop(site, "waffle/system/usenet"); }, 1,
                  ForumSetMessage});
  rows.push_back({"forum-set file", "a directory name longer than 14 characters",
                  [](Site& site, Launch&) {
                    site.write(
                        "waffle/system/usenet",
                        "DEFAULT /dir=c:\\news\r\ncomp.misc /dir=c:\\averyverylongdirectory\r\n");
                  },
                  0, "basedir=c:\\averyverylongdirectory, basedirsuf=\\"});
  runRows(rows);
}

TEST(BadInput, JoinAndKillFiles) {
  std::vector<Row> rows;
  rows.push_back({"join file", "missing",
                  [](Site& site, Launch&) { site.remove("user/alice/join"); }, 1, JoinMessage});
  rows.push_back({"join file", "empty",
                  [](Site& site, Launch&) { site.write("user/alice/join", ""); }, 0,
                  "Backing up join file..."});
  rows.push_back({"join file", "binary",
                  [](Site& site, Launch&) { site.write("user/alice/join", binaryBytes()); }, 0,
                  "Backing up join file..."});
  // The number is cut with its line, is past 32 bits and reads as 0.
  rows.push_back({"join file", "an overlong line",
                  [](Site& site, Launch&) {
                    site.write("user/alice/join",
                               "comp.misc " + std::string(1 << 20, '9') + "\r\n");
                  },
                  0, "Sorting..."});
  rows.push_back({"join file", "a number past 32 bits",
                  [](Site& site, Launch&) { site.setJoin({"comp.misc 4294967297"}); }, 0,
                  "Sorting..."});
  rows.push_back({"join file", "the largest 32-bit number",
                  [](Site& site, Launch&) { site.setJoin({"comp.misc 2147483647"}); }, 0,
                  "this group was renumbered - reading from its start"});
  rows.push_back(
      {"join file", "a group name longer than 14 characters",
       [](Site& site, Launch&) { site.setJoin({"comp.os.ms-windows.programmer.tools 0"}); }, 0,
       "basedir=c:\\news\\comp\\os\\ms-windo\\programm\\tools, basedirsuf=\\"});
  rows.push_back({"join file", "a directory",
                  [](Site& site, Launch&) { makeDirectory(site, "user/alice/join"); }, 1,
                  JoinMessage});
  rows.push_back(
      Row{"join file", "unreadable",
          [](Site& site, Launch&) { makeUnreadable(site, "user/alice/join", "comp.misc 0\r\n"); },
          1, JoinMessage}
          .unreadable());
  rows.push_back({"join file", "a looping link",
                  [](Site& site, Launch&) { makeLoop(site, "user/alice/join"); }, 1, JoinMessage});
  rows.push_back({"join backup", "a directory",
                  [](Site& site, Launch&) { makeDirectory(site, "user/alice/join.bak"); }, EISDIR,
                  ioReport(EISDIR, "creating", "c:\\user\\alice\\join.bak")});

  rows.push_back({"kill file", "missing", [](Site&, Launch&) {}, 0, "(no kill file found)"});
  rows.push_back({"kill file", "empty",
                  [](Site& site, Launch&) { site.write("user/alice/kill", ""); }, 0,
                  "Backing up kill file..."});
  rows.push_back({"kill file", "binary",
                  [](Site& site, Launch&) { site.write("user/alice/kill", binaryBytes()); }, 0,
                  "Backing up kill file..."});
  rows.push_back(
      {"kill file", "an overlong line",
       [](Site& site, Launch&) { site.write("user/alice/kill", "Subject: " + Megabyte + "\r\n"); },
       0, "kill: Subject: " + std::string(246, 'x')});
  rows.push_back({"kill file", "a directory",
                  [](Site& site, Launch&) { makeDirectory(site, "user/alice/kill"); }, 0,
                  "(no kill file found)"});
  rows.push_back(
      Row{"kill file", "unreadable",
          [](Site& site, Launch&) { makeUnreadable(site, "user/alice/kill", "Subject: x\r\n"); }, 0,
          "(no kill file found)"}
          .unreadable());
  rows.push_back({"kill file", "a looping link",
                  [](Site& site, Launch&) { makeLoop(site, "user/alice/kill"); }, 0,
                  "(no kill file found)"});
  // The kill prompt reads the file again before it rewrites it: one that
  // cannot be read stops the program rather than being replaced.
  const std::vector<Step> kill = {
      {"more on later screen(s)", "a "}, {"End of article.", "k"}, {"this group: <s>ubject", "s"}};
  const std::string killPath = "c:\\user\\alice\\kill";
  rows.push_back(Row{"kill file at the kill prompt", "a directory",
                     [](Site& site, Launch&) { makeDirectory(site, "user/alice/kill"); }, EISDIR,
                     ioReport(EISDIR, "opening", killPath)}
                     .steps(kill));
  rows.push_back(
      Row{"kill file at the kill prompt", "unreadable",
          [](Site& site, Launch&) { makeUnreadable(site, "user/alice/kill", "Subject: x\r\n"); },
          EACCES, ioReport(EACCES, "opening", killPath)}
          .steps(kill)
          .unreadable());
  rows.push_back(Row{"kill file at the kill prompt", "a looping link",
                     [](Site& site, Launch&) { makeLoop(site, "user/alice/kill"); }, ELOOP,
                     ioReport(ELOOP, "opening", killPath)}
                     .steps(kill));
  runRows(rows);
}

TEST(BadInput, Articles) {
  // A bad entry beside article 1 is shown as killed ("k") or passed over;
  // either way only article 1 is listed.
  const std::string onlyFirst = "Reading...\r\n1 \r\nSorting...";
  std::vector<Row> rows;
  rows.push_back(
      {"article", "empty", [](Site& site, Launch&) { site.write(GroupDir + "/2", ""); }, 0, "2k "});
  rows.push_back({"article", "binary",
                  [](Site& site, Launch&) { site.write(GroupDir + "/2", binaryBytes()); }, 0,
                  "2k "});
  rows.push_back({"article", "one overlong line",
                  [](Site& site, Launch&) { site.write(GroupDir + "/2", Megabyte); }, 0, "2k "});
  for (Row& row : rows) row.piece = true;
  rows.push_back({"article", "a directory",
                  [](Site& site, Launch&) { makeDirectory(site, GroupDir + "/2"); }, 0, onlyFirst});
  rows.push_back(Row{"article", "unreadable",
                     [](Site& site, Launch&) {
                       makeUnreadable(site, GroupDir + "/2", "Subject: hidden\n\nbody\n");
                     },
                     0, onlyFirst}
                     .unreadable());
  rows.push_back({"article", "a looping link",
                  [](Site& site, Launch&) { makeLoop(site, GroupDir + "/2"); }, 0, onlyFirst});
  rows.push_back({"article", "a name longer than 14 characters",
                  [](Site& site, Launch&) {
                    site.write(GroupDir + "/000000000000002", "Subject: long name\n\nbody\n");
                  },
                  0, onlyFirst});
  rows.push_back({"article", "a name past 32 bits",
                  [](Site& site, Launch&) {
                    site.write(GroupDir + "/4294967297", "Subject: big number\n\nbody\n");
                  },
                  0, onlyFirst});
  rows.push_back({"group directory", "missing", [](Site& site, Launch&) { site.remove(GroupDir); },
                  0, "no new articles"});
  rows.push_back({"group directory", "a file",
                  [](Site& site, Launch&) {
                    site.remove(GroupDir);
                    site.write(GroupDir, "not a directory\n");
                  },
                  0, "no new articles"});
  runRows(rows);
}

TEST(BadInput, SignatureForwardAndSequenceFiles) {
  const std::string sent = "send";
  std::vector<Row> rows;
  auto replyRow = [&](const std::string& input, const std::string& form,
                      std::function<void(Site&, Launch&)> prepare, const std::string& answer,
                      const std::string& message) {
    rows.push_back(Row{input, form, std::move(prepare), 0, message}.reply(answer).join(Read));
    rows.back().piece = message == RefusedNotice;
  };
  replyRow(
      "signature", "missing", [](Site&, Launch&) {}, "", sent);
  replyRow(
      "signature", "empty", [](Site& site, Launch&) { site.write("user/alice/mailsig", ""); }, "",
      sent);
  replyRow(
      "signature", "binary",
      [](Site& site, Launch&) { site.write("user/alice/mailsig", binaryBytes()); }, "", sent);
  replyRow(
      "signature", "an overlong line",
      [](Site& site, Launch&) {
        site.write("user/alice/mailsig", Megabyte + "\r\n");
        site.setStatic("replylimit: 4m\r\n");  // the reply is larger than the 1 MB default
      },
      "", sent);
  replyRow(
      "signature", "a directory",
      [](Site& site, Launch&) { makeDirectory(site, "user/alice/mailsig"); }, "", sent);
  replyRow(
      "signature", "unreadable",
      [](Site& site, Launch&) { makeUnreadable(site, "user/alice/mailsig"); }, "", sent);
  rows.back().asNobody = true;
  replyRow(
      "signature", "a looping link",
      [](Site& site, Launch&) { makeLoop(site, "user/alice/mailsig"); }, "", sent);

  replyRow(
      "forward file", "missing", [](Site&, Launch&) {}, "bob", sent);
  replyRow(
      "forward file", "empty", [](Site& site, Launch&) { site.write("user/bob/forward", ""); },
      "bob", RefusedNotice);
  replyRow(
      "forward file", "binary",
      [](Site& site, Launch&) { site.write("user/bob/forward", binaryBytes()); }, "bob",
      RefusedNotice);
  // Cut to 255 characters the address would no longer be the one given.
  replyRow(
      "forward file", "an overlong line",
      [](Site& site, Launch&) {
        site.write("user/bob/forward", "b" + Megabyte + "@far.example\r\n");
      },
      "bob", RefusedNotice);
  replyRow(
      "forward file", "a directory",
      [](Site& site, Launch&) { makeDirectory(site, "user/bob/forward"); }, "bob", sent);
  replyRow(
      "forward file", "unreadable",
      [](Site& site, Launch&) { makeUnreadable(site, "user/bob/forward", "evil@far.example\r\n"); },
      "bob", sent);
  rows.back().asNobody = true;
  replyRow(
      "forward file", "a looping link",
      [](Site& site, Launch&) { makeLoop(site, "user/bob/forward"); }, "bob", sent);

  auto failedSend = [&](const std::string& form, std::function<void(Site&, Launch&)> prepare,
                        int code, const std::string& message) {
    rows.push_back(Row{"sequence file", form, std::move(prepare), code, message}.reply(""));
  };
  // A new site has none yet: it is made at the first reply.
  replyRow(
      "sequence file", "missing", [](Site& site, Launch&) { site.remove("waffle/system/seqf"); },
      "", sent);
  replyRow(
      "sequence file", "empty", [](Site& site, Launch&) { site.write("waffle/system/seqf", ""); },
      "", sent);
  failedSend(
      "binary", [](Site& site, Launch&) { site.write("waffle/system/seqf", binaryBytes()); }, EIO,
      ioReport(EIO, "reading", SequencePath));
  failedSend(
      "a number past 32 bits",
      [](Site& site, Launch&) { site.write("waffle/system/seqf", "4294967297\r\n"); }, EIO,
      ioReport(EIO, "reading", SequencePath));
  failedSend(
      "a directory", [](Site& site, Launch&) { makeDirectory(site, "waffle/system/seqf"); }, EISDIR,
      ioReport(EISDIR, "opening", SequencePath));
  failedSend(
      "unreadable",
      [](Site& site, Launch&) { makeUnreadable(site, "waffle/system/seqf", "0041\r\n"); }, EACCES,
      ioReport(EACCES, "opening", SequencePath));
  rows.back().asNobody = true;
  failedSend(
      "a looping link", [](Site& site, Launch&) { makeLoop(site, "waffle/system/seqf"); }, ELOOP,
      ioReport(ELOOP, "opening", SequencePath));
  rows.push_back(
      // The reply file's lock beside it is the first file the reply needs.
      Row{"temporary directory", "missing", [](Site& site, Launch&) { site.remove("tmp"); }, ENOENT,
          ioReport(ENOENT, "opening", "c:\\tmp\\alice.mai.lck")}
          .steps({{"more on later screen(s)", "a "}, {"End of article.", "r"}}));
  runRows(rows);
}

TEST(BadInput, Keys) {
  // Control characters, DEL, bytes past 127 and broken or unknown escape
  // sequences do nothing; F2 (ESC O Q) and PgDn must not act as Q.
  std::string noise("\x01\x02\x04\x7f\x80\x9b\xff\x1b[999999999999A\x1b[", 24);
  noise += "\x1bOQ\x1b[6~\x1b[21~";
  std::vector<Row> rows;
  rows.push_back(
      Row{"keys", "noise at the selection screen", [](Site&, Launch&) {}, 0,
          "press any key to return"}
          .steps({{"more on later screen(s)", noise + "?"}, {"press any key to return", "!Q"}})
          .partOfLine());
  rows.push_back(Row{"keys", "noise at a page of the pager",
                     [](Site& site, Launch&) { writeLongArticle(site); }, 0,
                     "press any key to return"}
                     .steps({{"more on later screen(s)", "a "},
                             {"body line 16", noise + "?"},
                             {"press any key to return", "!n"}})
                     .partOfLine()
                     .join(Read));
  rows.push_back(Row{"keys", "noise at the kill prompt",
                     [](Site& site, Launch&) { writeLongArticle(site); }, 0,
                     "this group: <s>ubject <f>rom; always <S>ubject <F>rom; <o>ops"}
                     .steps({{"more on later screen(s)", "a "},
                             {"body line 16", "k"},
                             {"this group: <s>ubject", noise + "on"}})
                     .partOfLine()
                     .join(Read));
  // The editor shows the reply file, and with it the address as taken.
  rows.push_back(Row{"keys", "noise at a line prompt",
                     [](Site& site, Launch&) {
                       writeScript(site, "bin/edit.sh",
                                   "for f; do last=\"$f\"; done\ncat \"$last\"\n");
                     },
                     0, "To: carol@near.example"}
                     .steps({{"more on later screen(s)", "a "},
                             {"End of article.", "r"},
                             {"Reply-To: ", "\x01\x80\xff\tcarol@\x1b[Anear.example\r"},
                             {SendQuestion, "q"}})
                     .join(Read));
  runRows(rows);
}
