// Many callers at once and inputs far larger than a DOS installation ever
// saw: sixteen callers reading, killing and replying in loops on one site,
// two runs for one user raising the same join file, and a huge group
// directory, a 10 MB article, a 1 MB header line, NUL bytes, a long kill file
// and 10 KB pasted at every line prompt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

const std::string Group = "comp.misc";
const std::string GroupDir = Site::groupPath(Group);

/// How long a step may wait: generous, since sixteen sanitizer builds share
/// the machine; a hang still shows up as a failure long before ctest's limit.
int stepTimeoutMs() { return sanitizerBuild() ? 60000 : 30000; }

/// The turns each caller of the load test takes: VANTREL_LOAD_TURNS, else 20.
/// The callers overlap all the time, so more turns only make a longer soak.
int loadTurns() {
  if (const char* text = std::getenv("VANTREL_LOAD_TURNS")) {
    int turns = std::atoi(text);
    if (turns > 0) return turns;
  }
  return 20;
}

/// A Date: value that grows with n (one day per article), so that the
/// selection screen lists articles in number order.
std::string dayDate(int n) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int year = 1980 + n / 300;
  int month = (n / 25) % 12;
  int day = n % 25 + 1;
  return std::to_string(day) + " " + months[month] + " " + std::to_string(year) + " 12:00:00 GMT";
}

std::string threeDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", n);
  return text;
}

/// A short article whose last line names it: "End of article <n>.".
std::string shortArticle(const std::string& group, int n, const std::string& subject) {
  return "From: Poster " + threeDigits(n) + " <p" + threeDigits(n) + "@far.example>\n" +
         "Newsgroups: " + group + "\n" + "Subject: " + subject + "\n" + "Date: " + dayDate(n) +
         "\n" + "Message-ID: <" + std::to_string(n) + "@far.example>\n" + "\n" +
         "Body of article " + std::to_string(n) + ".\n" + "End of article " + std::to_string(n) +
         ".\n";
}

/// The editor of the load tests: adds a line naming the run to the reply.
void writeMarkingEditor(const Site& site) {
  writeScript(site, "bin/edit.sh",
              "for f; do last=\"$f\"; done\n"
              "echo \"load mark $LOAD_MARK\" >> \"$last\"\n");
}

Launch doorLaunch(const Site& site, const std::string& user, const std::string& fullName,
                  const std::vector<std::string>& extraEnv = {}) {
  Launch how;
  how.binary = doorBinary();
  how.args = {"-u", user, "-f", fullName, "-e", site.path("bin/edit.sh")};
  how.env = site.env(extraEnv);
  how.channel = Channel::SerialPipe;
  how.cwd = site.root;
  return how;
}

/// One caller's turn: read the first two new articles, reply to the first,
/// kill its subject, write the second to a file, and leave.
std::vector<Step> callerTurn() {
  return {
      {"more on later screen(s)", "abN"},
      {"End of article", "r"},
      {"Reply-To: ", "\r"},
      {SendQuestion, "s"},
      {QueuedNotice, " "},
      {"End of article", "k"},
      {"this group: <s>ubject", "s"},
      {"Updating kill file...", ""},
      {"End of article", "w"},
      {"file name: ", "saved\r"},
      {WrittenNotice, " "},
      {"End of article", "n"},
      {"Updating join file...", ""},
  };
}

/// The number of the group's line in a join file text; -1 when absent.
long joinNumber(const std::string& joinText, const std::string& group) {
  for (const std::string& line : crlfLines(joinText))
    if (line.rfind(group + " ", 0) == 0) return std::atol(line.c_str() + group.size() + 1);
  return -1;
}

struct Caller {
  std::string name;
  int turn = 0;       ///< turns completed
  long position = 0;  ///< the comp.misc number its join file must hold
  bool running = false;
  bool done = false;
  Session session;
  std::string mark;
  std::vector<std::string> marks;  ///< the marks of the replies sent
  std::string failure;
};

/// The highest n of the "End of article <n>." lines of an output; 0 for none.
long highestRead(const std::string& output) {
  long highest = 0;
  for (std::size_t at = output.find("End of article "); at != std::string::npos;
       at = output.find("End of article ", at + 1))
    highest = std::max(highest, std::atol(output.c_str() + at + 15));
  return highest;
}

/// The "load mark" lines of a text.
std::vector<std::string> marksIn(const std::string& text) {
  std::vector<std::string> marks;
  for (std::size_t at = text.find("load mark "); at != std::string::npos;
       at = text.find("load mark ", at + 1)) {
    std::size_t end = text.find_first_of("\r\n", at);
    marks.push_back(text.substr(at + 10, end - at - 10));
  }
  return marks;
}

}  // namespace

// Sixteen callers on one site, each taking the same number of turns, every
// turn a group read with a reply sent: the sequence file hands out every
// job number once, every job and outbox copy is whole and its own, and each
// caller's join file moves on by exactly what it read.
TEST(Load, SixteenCallersAtOnceKeepEveryJobAndFileWhole) {
  constexpr int Callers = 16;
  constexpr int Articles = 400;
  const int turns = loadTurns();
  std::vector<SiteUser> users;
  for (int n = 1; n <= Callers; ++n) {
    std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    users.push_back({"caller" + number, "Caller " + number});
  }
  Site site = makeSite(users);
  writeMarkingEditor(site);
  for (int n = 1; n <= Articles; ++n)
    site.write(GroupDir + "/" + std::to_string(n),
               shortArticle(Group, n, "topic " + threeDigits(n)));
  for (const auto& user : users) site.setJoin({Group + " 0", "rec.food 0"}, user.name);

  std::vector<Caller> callers(Callers);
  for (int i = 0; i < Callers; ++i) callers[i].name = users[i].name;
  long peakKb = 0;
  int finished = 0;
  while (finished < Callers) {
    for (int i = 0; i < Callers; ++i) {
      Caller& c = callers[i];
      if (c.done) continue;
      if (!c.running) {
        if (c.turn >= turns || !c.failure.empty()) {
          c.done = true;
          ++finished;
          continue;
        }
        // Read positions run on by two articles a turn; start the group
        // again before it runs out.
        if (c.position > Articles - 100) {
          site.setJoin({Group + " 0", "rec.food 0"}, c.name);
          c.position = 0;
        }
        c.mark = c.name + "-" + std::to_string(c.turn);
        c.session = startSession(
            doorLaunch(site, c.name, users[i].fullName, {"LOAD_MARK=" + c.mark}), callerTurn());
        c.running = true;
        continue;
      }
      if (!advanceSession(c.session, 2, stepTimeoutMs())) continue;
      c.running = false;
      ++c.turn;
      Program& p = *c.session.program;
      peakKb = std::max(peakKb, peakMemoryKb(p));
      if (c.session.failed) {
        c.failure = c.session.failure;
      } else if (sessionExitCode(c.session) != 0) {
        c.failure = "exit code " + std::to_string(p.exitCode) + "\n" + tail(p.output);
      } else {
        c.marks.push_back(c.mark);
        // The join file records the highest article the turn read.
        c.position = std::max(c.position, highestRead(p.output));
        const std::string join = site.joinText(c.name);
        std::string problem = joinFileProblem(join);
        if (problem.empty() && joinNumber(join, Group) != c.position)
          problem = "the join file holds " + std::to_string(joinNumber(join, Group)) + " for " +
                    Group + ", not " + std::to_string(c.position);
        if (problem.empty()) problem = killFileProblem(site.read("user/" + c.name + "/kill"));
        if (!problem.empty()) c.failure = "after turn " + std::to_string(c.turn) + ": " + problem;
      }
    }
  }

  std::set<std::string> sent;
  for (const Caller& c : callers) {
    EXPECT_EQ(c.failure, "") << c.name;
    EXPECT_EQ(c.marks.size(), static_cast<std::size_t>(turns)) << c.name;
    sent.insert(c.marks.begin(), c.marks.end());
  }

  // Every job is complete: its command file names an execute and a data file
  // that exist, and each data file carries its own caller's mark once.
  std::set<std::string> spooled;
  std::size_t jobs = 0;
  for (const auto& entry : fs::directory_iterator(site.path("spool/hub"))) {
    const std::string name = entry.path().filename();
    ASSERT_TRUE(name.size() > 4 &&
                (name.ends_with(".cmd") || name.ends_with(".DAT") || name.ends_with(".XQT")))
        << "left in the job directory: " << name;
    if (!name.ends_with(".cmd")) continue;
    ++jobs;
    const std::string job = name.substr(0, name.size() - 4);
    const std::vector<std::string> command = crlfLines(site.read("spool/hub/" + name));
    ASSERT_EQ(command.size(), 2u) << name;
    EXPECT_EQ(command[0].rfind("S " + job + ".DAT D.scratch" + job + " ", 0), 0u) << command[0];
    EXPECT_EQ(command[1].rfind("S " + job + ".XQT X.scratch" + job + " ", 0), 0u) << command[1];
    ASSERT_TRUE(site.exists("spool/hub/" + job + ".DAT")) << job;
    ASSERT_TRUE(site.exists("spool/hub/" + job + ".XQT")) << job;
    const std::string data = site.read("spool/hub/" + job + ".DAT");
    const std::vector<std::string> execute =
        splitLines(site.read("spool/hub/" + job + ".XQT"), "\n");
    ASSERT_EQ(execute.size(), 5u) << job;
    const std::vector<std::string> marks = marksIn(data);
    ASSERT_EQ(marks.size(), 1u) << job << "\n" << data;
    const std::string owner = marks[0].substr(0, marks[0].find('-'));
    EXPECT_EQ(execute[0], "U " + owner + " scratch") << job;
    EXPECT_EQ(data.rfind("From " + owner + "  ", 0), 0u) << job;
    EXPECT_NE(data.find("\nFrom: " + owner + "@scratch.example.org (Caller "), std::string::npos)
        << job;
    EXPECT_TRUE(spooled.insert(marks[0]).second) << "two jobs for " << marks[0];
  }
  EXPECT_EQ(spooled, sent);
  EXPECT_EQ(jobs, sent.size());

  // One outbox copy per reply, each its own.
  std::set<std::string> copied;
  for (const auto& entry : fs::directory_iterator(site.path("spool/outbox"))) {
    const std::vector<std::string> marks =
        marksIn(site.read("spool/outbox/" + entry.path().filename().string()));
    ASSERT_EQ(marks.size(), 1u) << entry.path();
    EXPECT_TRUE(copied.insert(marks[0]).second) << marks[0];
  }
  EXPECT_EQ(copied, sent);
  char expectedSequence[16];
  std::snprintf(expectedSequence, sizeof expectedSequence, "%04zu\r\n", 41 + jobs);
  EXPECT_EQ(site.read("waffle/system/seqf"), expectedSequence);
  EXPECT_LT(peakKb, memoryLimitKb());
  std::printf("load: %d callers, %d turns each, %zu jobs spooled, peak %ld kB\n", Callers, turns,
              jobs, peakKb);
}

TEST(Load, TwoRunsForOneUserKeepEveryGroupAtTheLargerPosition) {
  const std::vector<std::string> groups = {"comp.misc", "rec.food", "alt.test",
                                           "misc.misc", "sci.misc", "talk.misc"};
  Site site = makeSite();
  for (const std::string& group : groups)
    for (int n = 1; n <= 20; ++n)
      site.write(Site::groupPath(group) + "/" + std::to_string(n),
                 shortArticle(group, n, group + " topic " + std::to_string(n)));
  unsigned seed = 7;
  auto nextRandom = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % 11;  // 0 (nothing read) to 10
  };
  for (int round = 0; round < 8; ++round) {
    std::vector<std::string> startLines;
    for (const std::string& group : groups) startLines.push_back(group + " 0");
    site.setJoin(startLines);

    // The door and the console, both reading every group: in each, the
    // letter picks the article read (none for a 0). Whatever the other run
    // has read, ten new articles are left for the letters.
    std::vector<Session> runs;
    for (bool door : {true, false}) {
      std::vector<Step> steps;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        unsigned pick = nextRandom();
        if (pick == 0) {
          steps.push_back({"more on later screen(s)", "N"});
        } else {
          steps.push_back({"more on later screen(s)", std::string(1, char('a' + pick - 1)) + "N"});
          steps.push_back({"End of article", "n"});
        }
      }
      Launch how;
      how.binary = door ? doorBinary() : localBinary();
      how.args = {"-u", "alice"};
      how.env = site.env();
      how.channel = door ? Channel::SerialPty : Channel::Console;
      how.rows = door ? 24 : 25;
      runs.push_back(startSession(how, steps));
    }
    bool over[2] = {false, false};
    while (!over[0] || !over[1])
      for (int r = 0; r < 2; ++r)
        if (!over[r]) over[r] = advanceSession(runs[r], 2, stepTimeoutMs());

    // What each run read decides the expected number of each group: the
    // larger of the two, whichever run wrote last.
    std::map<std::string, long> expected;
    for (Session& run : runs) {
      ASSERT_EQ(run.failure, "") << "round " << round;
      ASSERT_EQ(sessionExitCode(run), 0) << "round " << round << tail(run.program->output);
      const std::string& out = run.program->output;
      for (const std::string& group : groups) {
        std::size_t start = out.find("group found=" + group + "\r\n");
        ASSERT_NE(start, std::string::npos) << group;
        std::size_t end = out.find("group found=", start + 1);
        for (std::size_t at = out.find("End of article ", start); at < end;
             at = out.find("End of article ", at + 1))
          expected[group] = std::max(expected[group], std::atol(out.c_str() + at + 15));
      }
    }
    std::string wanted;
    for (const std::string& group : groups)
      wanted += group + " " + std::to_string(expected[group]) + "\r\n";
    EXPECT_EQ(site.joinText(), wanted) << "round " << round;
  }
}

TEST(Load, GroupOfAHundredThousandEntries) {
  Site site = makeSite();
  // Hard links to a few files (a file system allows some 65,000 per file).
  std::string first;
  for (int n = 1; n <= 100000; ++n) {
    const std::string path = site.path(GroupDir + "/" + std::to_string(n));
    if (n % 50000 == 1) {
      site.write(GroupDir + "/" + std::to_string(n), shortArticle(Group, n, "one of many"));
      first = path;
    } else {
      ASSERT_EQ(link(first.c_str(), path.c_str()), 0) << n;
    }
  }
  struct Case {
    bool door;
    std::string join;
    std::string status;  // the end of the status row of the first page
  };
  const Case cases[] = {
      {true, Group + " 99990", "100% through this group   0 more on later screen(s)"},
      {true, Group + " 0", "   181 more on later screen(s)"},   // the table holds 200
      {false, Group + " 0", "   580 more on later screen(s)"},  // and 600 here
  };
  for (const Case& c : cases) {
    site.setJoin({c.join});
    Launch how;
    how.binary = c.door ? doorBinary() : localBinary();
    how.args = {"-u", "alice"};
    how.env = site.env();
    how.channel = c.door ? Channel::SerialPipe : Channel::Console;
    Session session = startSession(how, {{c.status, "Q"}});
    EXPECT_EQ(runSession(session, stepTimeoutMs()), "") << c.join;
    EXPECT_EQ(sessionExitCode(session), 0) << c.join;
    EXPECT_LT(peakMemoryKb(*session.program), memoryLimitKb()) << c.join;
    EXPECT_EQ(site.joinText(), c.join + "\r\n");
  }
}

TEST(Load, TenMegabyteArticleIsPagedAndRepliedTo) {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  writeMarkingEditor(site);
  std::string article =
      "From: Bob Jones <bob@far.example>\nNewsgroups: comp.misc\n"
      "Subject: very long\nDate: 5 Jun 1995 12:00:00 GMT\n\n";
  int lines = 0;
  while (article.size() < 10u * 1024 * 1024) {
    char line[96];
    std::snprintf(line, sizeof line, "line %06d %s\n", ++lines, std::string(58, 'x').c_str());
    article += line;
  }
  site.write(GroupDir + "/1", article);
  site.setStatic("replylimit: 32m\r\n");  // a reply of more than 10 MB may go
  char lastLine[96];
  std::snprintf(lastLine, sizeof lastLine, "line %06d %s", lines, std::string(58, 'x').c_str());

  Session session = startSession(doorLaunch(site, "alice", "Alice_Smith", {"LOAD_MARK=big"}),
                                 {{"more on later screen(s)", "a "},
                                  {"line 000017 ", " "},
                                  {"line 000037 ", "u"},
                                  {"line 000027 ", "^"},
                                  {"line 000017 ", "r"},
                                  {"Reply-To: ", "\r"},
                                  {SendQuestion, "s"},
                                  {QueuedNotice, " "},
                                  {"line 000017 ", "n"}});
  EXPECT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  EXPECT_LT(peakMemoryKb(*session.program), memoryLimitKb());
  const std::string data = site.read("spool/hub/0041.DAT");
  EXPECT_GT(data.size(), article.size());
  EXPECT_NE(data.find("\n> line 000001 "), std::string::npos);
  EXPECT_NE(data.find("\n> " + std::string(lastLine) + "\nload mark big\n"), std::string::npos);
  EXPECT_TRUE(site.exists("spool/outbox/far.1"));
  EXPECT_EQ(site.joinText(), Group + " 1\r\n");
}

TEST(Load, MegabyteHeaderLineIsCut) {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  writeMarkingEditor(site);
  // The From: and Date: lines stand beyond the header block that is read,
  // and the body is one line of 1 MB without a line end, quoted whole.
  site.setStatic("replylimit: 4m\r\n");
  site.write(GroupDir + "/1", "Subject: " + std::string(1 << 20, 'S') +
                                  "\nFrom: Bob <bob@far.example>\nDate: 5 Jun 1995\n\n" +
                                  std::string(1 << 20, 'b'));
  const std::string shownSubject = "Subject: " + std::string(69, 'S') + "<";
  Session session = startSession(doorLaunch(site, "alice", "Alice_Smith", {"LOAD_MARK=wide"}),
                                 {{"more on later screen(s)", "a "},
                                  {shownSubject, ""},
                                  {std::string(78, 'b') + "<\r\n", "r"},
                                  {"Reply-To: ", "\r"},
                                  {SendQuestion, "s"},
                                  {QueuedNotice, " "},
                                  {std::string(78, 'b') + "<\r\n", "n"}});
  EXPECT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  EXPECT_LT(peakMemoryKb(*session.program), memoryLimitKb());
  EXPECT_EQ(session.program->output.find(std::string(300, 'S')), std::string::npos);
  // Without a From: in reach the reply goes to the user's own address.
  EXPECT_NE(site.read("spool/hub/0041.XQT").find("\nC rmail alice@scratch.example.org\n"),
            std::string::npos);
  const std::string data = site.read("spool/hub/0041.DAT");
  EXPECT_NE(data.find("\nSubject: Re: " + std::string(255 - 13, 'S') + "\n"), std::string::npos);
  EXPECT_NE(data.find("\n> " + std::string(1 << 20, 'b') + "\nload mark wide\n"),
            std::string::npos);
}

TEST(Load, ArticlesOfNulBytes) {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  writeMarkingEditor(site);
  // Nothing but NUL bytes: no Subject:, so it is passed over as killed.
  site.write(GroupDir + "/1", std::string(65536, '\0'));
  // NUL bytes after a header: shown as stand-ins; quoted into the reply file,
  // one of the program's own, as blanks, and whole.
  site.write(GroupDir + "/2", "Subject: nul\nFrom: Bob <bob@far.example>\n\n" +
                                  std::string(65536, '\0') + "\nEnd of article 2.\n");
  Session session = startSession(doorLaunch(site, "alice", "Alice_Smith", {"LOAD_MARK=nul"}),
                                 {{"more on later screen(s)", "a "},
                                  {"End of article 2.", "r"},
                                  {"Reply-To: ", "\r"},
                                  {SendQuestion, "s"},
                                  {QueuedNotice, " "},
                                  {"End of article 2.", "n"}});
  EXPECT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  const std::string& out = session.program->output;
  EXPECT_NE(out.find("1k "), std::string::npos) << tail(out);
  EXPECT_NE(out.find(std::string(78, '?') + "<\r\n"), std::string::npos);
  EXPECT_EQ(out.find('\0'), std::string::npos);
  const std::string data = site.read("spool/hub/0041.DAT");
  EXPECT_NE(data.find("\n> " + std::string(65536, ' ') + "\n> End of article 2.\n"),
            std::string::npos);
  EXPECT_EQ(site.joinText(), Group + " 2\r\n");
}

TEST(Load, TenThousandKillLines) {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  std::vector<std::string> kill;
  for (int n = 1; n <= 10000; ++n) {
    char line[32];
    std::snprintf(line, sizeof line, "Subject: killed %05d", n);
    kill.push_back(line);
  }
  site.setKill(kill);
  const std::string before = site.read("user/alice/kill");
  // Only the first 50 patterns of a group count in the door profile.
  site.write(GroupDir + "/1", shortArticle(Group, 1, "fresh"));
  site.write(GroupDir + "/2", shortArticle(Group, 2, "killed 00001"));
  site.write(GroupDir + "/3", shortArticle(Group, 3, "killed 09999"));
  Launch how = doorLaunch(site, "alice", "Alice_Smith");
  Session session = startSession(how, {{"more on later screen(s)", "a "},
                                       {"End of article 1.", "k"},
                                       {"this group: <s>ubject", "s"},
                                       {"Updating kill file...", ""}});
  EXPECT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  EXPECT_LT(peakMemoryKb(*session.program), memoryLimitKb());
  const std::string& out = session.program->output;
  EXPECT_NE(out.find("reading in kill file...\r\n"), std::string::npos);
  EXPECT_EQ(occurrences(out, "\r\nkill: Subject: killed "), 10000);
  EXPECT_NE(out.find("2k "), std::string::npos);
  // The pattern past the 50th has no effect: its article is listed.
  EXPECT_NE(out.find("killed 09999", out.find("Sorting...")), std::string::npos);
  EXPECT_EQ(site.read("user/alice/kill.bak"), before);
  EXPECT_EQ(site.read("user/alice/kill"), before + "Newsgroups: comp.misc\r\nSubject: fresh\r\n");
}

TEST(Load, TenKilobytePasteAtEveryLinePrompt) {
  // The serial line editor keeps 250 characters, the console's 126; the
  // rest of the paste is swallowed without echo. A caller's file name and
  // address that long no longer fit the paths and the rmail line, so the
  // door writes and sends nothing; the console user's are used.
  for (bool door : {true, false}) {
    Site site = makeSite();
    site.setJoin({Group + " 0"});
    writeMarkingEditor(site);
    site.write(GroupDir + "/1", shortArticle(Group, 1, "paste target"));
    const std::size_t kept = door ? 250 : 126;
    Launch how = doorLaunch(site, "alice", "Alice_Smith", {"LOAD_MARK=paste"});
    if (!door) how.binary = localBinary();
    how.channel = door ? Channel::SerialPty : Channel::Console;
    how.rows = door ? 24 : 25;
    std::vector<Step> steps = {{"more on later screen(s)", "G" + std::string(10240, 'x') + "\r"},
                               {"New Group: " + std::string(kept, 'x'), ""},
                               {"no such group - press any key", " a "},
                               {"End of article 1.", "w" + std::string(10240, 'a') + "\r"},
                               {"file name: " + std::string(kept, 'a'), ""}};
    steps.push_back({door ? RefusedNameNotice : WrittenNotice, " "});
    steps.insert(steps.end(), {{"End of article 1.", "r"},
                               {"Reply-To: ", std::string(10240, 'b') + "\r"},
                               {std::string(kept, 'b') + "\r\n", ""}});
    // The door's address is too long to hand on: refused before the editor.
    if (door)
      steps.push_back({RefusedNotice, "!"});
    else
      steps.insert(steps.end(), {{SendQuestion, "s"}, {QueuedNotice, " "}});
    steps.push_back({"End of article 1.", "n"});
    Session session = startSession(how, steps);
    EXPECT_EQ(runSession(session, stepTimeoutMs()), "") << door;
    EXPECT_EQ(sessionExitCode(session), 0) << door;
    EXPECT_LT(peakMemoryKb(*session.program), memoryLimitKb()) << door;
    const std::string& out = session.program->output;
    for (char c : {'x', 'a', 'b'})
      EXPECT_EQ(out.find(std::string(kept + 1, c)), std::string::npos) << door << c;
    if (door) {
      for (const auto& entry : fs::directory_iterator(site.path("user/alice")))
        EXPECT_NE(entry.path().filename().string().substr(0, 3), "aaa");
      EXPECT_EQ(site.read("waffle/system/seqf"), "0041\r\n");
    } else {
      EXPECT_NE(site.read(std::string(kept, 'a')).find("End of article 1."), std::string::npos);
      EXPECT_NE(site.read("spool/hub/0041.XQT").find("\nC rmail " + std::string(kept, 'b') + "\n"),
                std::string::npos);
    }
  }
}
