// A disk that fills at every byte of every write the program makes, and the
// program killed at random moments of its rewrites and sends. Afterwards the
// join, kill and sequence files are the old or the new text byte for byte,
// every job file and outbox copy there is whole, a command file is there only
// with its job's other files, and no temporary file is left behind (except
// by a kill).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "faults.h"
#include "scripted.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

/// A file the program writes: its place in the site and its name in messages.
struct Written {
  std::string relative;
  std::string dosPath;
  bool dated = false;  ///< holds today's date: its length may change by a byte overnight
};

const Written JoinBackup{"user/alice/join.bak", "c:\\user\\alice\\join.bak"};
const Written KillBackup{"user/alice/kill.bak", "c:\\user\\alice\\kill.bak"};
const Written JoinFile{"user/alice/join", "c:\\user\\alice\\join"};
const Written KillFile{"user/alice/kill", "c:\\user\\alice\\kill"};
const Written ReplyFile{"tmp/alice.mai", "c:\\tmp\\alice.mai", true};
const Written SequenceFile{"waffle/system/seqf", "c:\\waffle\\system\\seqf"};
const Written ExecuteFile{"spool/hub/0041.XQT", "c:\\spool\\hub\\0041.XQT"};
const Written DataFile{"spool/hub/0041.DAT", "c:\\spool\\hub\\0041.DAT"};
const Written CommandFile{"spool/hub/0041.cmd", "c:\\spool\\hub\\0041.cmd"};
const Written OutboxCopy{"spool/outbox/far.1", "c:\\spool\\outbox\\far.1"};
const Written SavedFile{"user/alice/saved", "c:\\user\\alice\\saved"};

/// A kind of write: the steps that reach it (the limit is set at the marked
/// step, or from the start), and every write made from there on, in order.
struct WriteCase {
  const char* name;
  bool door;
  std::string editor;  ///< the editor's shell commands
  std::vector<FaultStep> steps;
  std::vector<Written> writes;
  bool limitFromStart = false;
  std::string savedBefore;  ///< the file the w command extends, when it exists before
};

// The editor of the mail job cases puts a prepared reply in place of the one
// written: the trusted user may send any text, so the sizes of the data file
// and the outbox copy are chosen. $HOME is the site's root.
const std::string CopyReply = "cat \"$HOME/reply.txt\" > \"$last\"";

const std::vector<FaultStep> ReplyAndSend = {{SelectionShown, "a "}, {ArticleEnd, "r"},
                                             {"Reply-To: ", "\r"},   {SendQuestion, "s", true},
                                             {QueuedNotice, " "},    {ArticleEnd, "n"}};
const std::vector<Written> JobWrites = {SequenceFile, ExecuteFile, DataFile,
                                        CommandFile,  OutboxCopy,  JoinFile};

const std::vector<WriteCase> WriteCases = {
    {"start-up backups", true, "", {{SelectionShown, "Q"}}, {JoinBackup, KillBackup}, true, ""},
    {"join rewrite", true, "", {{SelectionShown, "X", true}}, {JoinFile}, false, ""},
    {"kill rewrite",
     true,
     "",
     {{SelectionShown, "a "}, {ArticleEnd, "k"}, {KillQuestion, "s", true}},
     {KillFile, JoinFile},
     false,
     ""},
    {"reply file",
     true,
     "",
     {{SelectionShown, "a "},
      {ArticleEnd, "r"},
      {"Reply-To: ", "\r", true},
      {SendQuestion, "q"},
      {ArticleEnd, "n"}},
     {ReplyFile, JoinFile},
     false,
     ""},
    // Sizes 6, 78, 79, 96 and 126 bytes: each file in turn is the one cut.
    {"mail job", false, CopyReply, ReplyAndSend, JobWrites, false, ""},
    // A data file of 380 bytes, cut at every byte past the execute file's.
    {"mail job with a long data file", false, CopyReply, ReplyAndSend, JobWrites, false, ""},
    {"pager's w file",
     true,
     "",
     {{SelectionShown, "a "},
      {ArticleEnd, "w"},
      {"file name: ", "saved\r", true},
      {WrittenNotice, " "},
      {ArticleEnd, "n"}},
     {SavedFile, JoinFile},
     false,
     ""},
    {"pager's w file extending one",
     true,
     "",
     {{SelectionShown, "a "},
      {ArticleEnd, "w"},
      {"file name: ", "saved\r", true},
      {WrittenNotice, " "},
      {ArticleEnd, "n"}},
     {SavedFile, JoinFile},
     false,
     "kept line\r\n"},
};

std::string crlfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// The prepared replies: the first keeps the data file (79 bytes) just above
// the execute file and below the command file, and the outbox copy (126 bytes)
// above all; the second makes the data file the largest.
std::string preparedReply(const WriteCase& c) {
  if (c.name == std::string("mail job")) {
    std::vector<std::string> lines = {"From alice", "R", "R", "R"};
    lines.resize(66);
    return crlfText(lines);
  }
  return crlfText({"From alice  Mon Jun  5 12:00:00 1995 remote from scratch",
                   "Received: by scratch.example.org (vantrel) via UUCP for a long trace",
                   "       via UUCP; Mon, 5 Jun 95 12:00:00 EST and then some more",
                   "       for bob@far.example.com and the rest of this trace line",
                   "To: bob@far.example.com (Bob Jones)", "Subject: Re: widgets", "", "A", "",
                   "Widgets roll; wheels roll too, and so the two are alike in this.", "x"});
}

// True when the output holds the text as the end of a line (the prompt row's
// cursor moves may come before it).
bool hasOutputLine(const Program& p, const std::string& line) {
  for (std::size_t at = p.output.find(line); at != std::string::npos;
       at = p.output.find(line, at + 1)) {
    const std::size_t end = at + line.size();
    if (end == p.output.size() || p.output[end] == '\r' || p.output[end] == '\n') return true;
  }
  return false;
}

FaultRun caseRun(const WriteCase& c, Fault fault) {
  FaultRun run;
  run.site = std::make_unique<Site>(faultSite(c.editor));
  if (c.editor == CopyReply) run.site->write("reply.txt", preparedReply(c));
  if (!c.savedBefore.empty()) run.site->write(SavedFile.relative, c.savedBefore);
  run.how = faultLaunch(*run.site, c.door);
  run.steps = c.steps;
  if (c.limitFromStart) {
    run.how.fileSizeLimit = fault.fileSizeLimit;
    fault.fileSizeLimit = -1;
  }
  run.fault = fault;
  return run;
}

/// A run of the case without a fault, to the end: what it leaves is the new
/// text of every file.
struct Reference {
  std::unique_ptr<Site> site;
  WholeFiles whole;
  std::map<std::string, std::size_t> sizes;  ///< of each write, by relative path
  long faultMicros = 0;  ///< from the marked step's keys to the next step's text, or the end
};

Reference referenceRun(const WriteCase& c) {
  Reference reference;
  runAll(
      1, 1, runGuardMs(), [&](int) { return caseRun(c, Fault{}); },
      [&](FaultRun& run) {
        EXPECT_EQ(exitCodeOf(*run.program), 0) << c.name << "\n" << tail(run.program->output);
        EXPECT_EQ(run.next, run.steps.size()) << c.name;
        const auto end = run.afterFault > run.faultSent ? run.afterFault : run.ended;
        reference.faultMicros = static_cast<long>(
            std::chrono::duration_cast<std::chrono::microseconds>(end - run.faultSent).count());
        reference.site = std::move(run.site);
      });
  reference.whole = wholeFilesOf(*reference.site);
  for (const Written& w : c.writes) {
    EXPECT_TRUE(reference.site->exists(w.relative)) << c.name << ": " << w.relative;
    reference.sizes[w.relative] = reference.site->read(w.relative).size();
  }
  return reference;
}

// Runs one kind of write under every file size limit from 0 to the size of
// its largest file; prints how often each file was the one cut.
void fillDiskAtEveryByte(const WriteCase& c) {
  SCOPED_TRACE(c.name);
  Reference reference = referenceRun(c);
  if (::testing::Test::HasFailure()) return;
  std::size_t largest = 0;
  for (const auto& [path, size] : reference.sizes) largest = std::max(largest, size);
  const int limits = static_cast<int>(largest) + 1;
  std::map<std::string, int> cut;
  runAll(
      limits, 6, runGuardMs(),
      [&](int limit) {
        Fault fault;
        fault.fileSizeLimit = limit;
        return caseRun(c, fault);
      },
      [&](FaultRun& run) {
        const long long limit = c.limitFromStart ? run.how.fileSizeLimit : run.fault.fileSizeLimit;
        Program& p = *run.program;
        const std::string where = "limit " + std::to_string(limit) + "\n" + tail(p.output);
        ASSERT_FALSE(run.hung) << where;
        // The first write whose whole text is larger than the limit fails.
        const Written* failing = nullptr;
        bool unsure = false;
        for (const Written& w : c.writes) {
          const long long size = static_cast<long long>(reference.sizes[w.relative]);
          if (w.dated && size - 2 <= limit && limit < size + 2) unsure = true;
          if (size > limit) {
            failing = &w;
            break;
          }
        }
        if (exitCodeOf(p) == EFBIG) {
          bool named = false;
          for (const Written& w : c.writes) {
            if (!hasOutputLine(p, fileTooLargeLine(w.dosPath))) continue;
            named = true;
            ++cut[w.relative];
            if (!unsure) {
              EXPECT_EQ(failing, &w) << w.relative << " was cut; " << where;
            }
          }
          EXPECT_TRUE(named) << "no file named; " << where;
        } else {
          EXPECT_EQ(exitCodeOf(p), 0) << where;
          if (!unsure) {
            EXPECT_EQ(failing, nullptr) << "nothing was cut; " << where;
          }
        }
        // A job cut short takes the files it had made away with it: a
        // job is complete, with its command file, or not there at all.
        EXPECT_EQ(filesProblem(*run.site, reference.whole, {false, false}), "") << where;
        if (!c.savedBefore.empty()) {
          EXPECT_EQ(run.site->read(SavedFile.relative).rfind(c.savedBefore, 0), 0u) << where;
        }
      });
  std::string figures;
  for (const Written& w : c.writes)
    figures += " " + w.relative + " " + std::to_string(cut[w.relative]);
  std::printf("full disk, %s: %d limits (0 to %zu bytes); times each file was cut:%s\n", c.name,
              limits, largest, figures.c_str());
}

const WriteCase& writeCase(const std::string& name) {
  for (const WriteCase& c : WriteCases)
    if (c.name == name) return c;
  throw std::logic_error("no write case " + name);
}

}  // namespace

TEST(Faults, StartUpBackupsFailCleanlyAtEveryByte) {
  fillDiskAtEveryByte(writeCase("start-up backups"));
}

TEST(Faults, JoinRewriteFailsCleanlyAtEveryByte) { fillDiskAtEveryByte(writeCase("join rewrite")); }

TEST(Faults, KillRewriteFailsCleanlyAtEveryByte) { fillDiskAtEveryByte(writeCase("kill rewrite")); }

TEST(Faults, ReplyFileFailsCleanlyAtEveryByte) { fillDiskAtEveryByte(writeCase("reply file")); }

TEST(Faults, MailJobFailsCleanlyAtEveryByteOfEachFile) {
  fillDiskAtEveryByte(writeCase("mail job"));
  fillDiskAtEveryByte(writeCase("mail job with a long data file"));
}

TEST(Faults, PagerWriteFailsCleanlyAtEveryByte) {
  fillDiskAtEveryByte(writeCase("pager's w file"));
  fillDiskAtEveryByte(writeCase("pager's w file extending one"));
}

namespace {

std::string fourDigits(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", number);
  return text;
}

std::map<std::string, std::string> hubFiles(const Site& site) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(site.path("spool/hub"))) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.') files[name] = site.read("spool/hub/" + name);
  }
  return files;
}

// After a killed send, the same reply is sent again on the site: it takes
// the number the sequence file holds, leaves whatever the killed run made as
// it was, and is complete.
void sendAgain(FaultRun& killed, const WriteCase& c, const Reference& reference) {
  Site& site = *killed.site;
  site.setJoin({FaultGroup + " 0"});  // so that the article is new again
  const std::map<std::string, std::string> before = hubFiles(site);
  const int job = std::atoi(site.read(SequenceFile.relative).c_str());
  runAll(
      1, 1, runGuardMs(),
      [&](int) {
        FaultRun again;
        again.site = std::move(killed.site);
        again.how = faultLaunch(*again.site, c.door);
        again.steps = c.steps;
        return again;
      },
      [&](FaultRun& again) {
        Site& s = *again.site;
        EXPECT_EQ(exitCodeOf(*again.program), 0) << tail(again.program->output);
        std::map<std::string, std::string> after = hubFiles(s);
        for (const auto& [name, text] : before) {
          EXPECT_EQ(after[name], text) << name << " changed";
          after.erase(name);
        }
        const std::string stem = fourDigits(job);
        EXPECT_EQ(after.size(), 3u);
        for (const char* extension : {".XQT", ".DAT", ".cmd"})
          EXPECT_EQ(after.count(stem + extension), 1u) << stem << extension;
        WholeFiles whole = reference.whole;
        whole.sequence = fourDigits(job + 1) + "\r\n";
        EXPECT_EQ(s.read(SequenceFile.relative), whole.sequence);
        EXPECT_EQ(filesProblem(s, whole, {true, true}), "");
        killed.site = std::move(again.site);
      });
}

}  // namespace

// SIGKILL at seeded random moments after the keys that start a rewrite or a
// send (up to half as long again as the whole step takes): the state files
// stay whole, job files appear only whole and a command file only after its
// job's other files; a send after it takes a free number. Only temporary
// files (dot-names the program never reads) may stay. A run killed inside a
// rewrite leaves its temporary file (or, in a send, a job without its
// command file); at least one run in twenty of each case must land there, so
// that the test cannot pass by killing only programs that were idle or done
// (14 to 56 runs of 100 landed there in the plain and sanitizer builds).
TEST(Faults, RewritesAndSendsLeaveEveryFileWhole) {
  const unsigned seed = faultSeed();
  std::mt19937 random(seed);
  constexpr int RunsPerCase = 100;
  for (const char* name : {"join rewrite", "kill rewrite", "mail job"}) {
    const WriteCase& c = writeCase(name);
    SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed));
    Reference reference = referenceRun(c);
    if (HasFailure()) return;
    // The reference run's length sets the delays; on a loaded machine it can
    // be many times a later run's, so a pass that landed too few kills inside
    // a rewrite is followed by one with delays half as long (at most four).
    long longest = std::max(2000L, reference.faultMicros * 3 / 2);
    std::map<int, int> codes;
    int runs = 0, temps = 0, orphaned = 0, complete = 0, inside = 0;
    for (int pass = 0; pass < 4 && (pass == 0 || inside * 20 < runs); ++pass, longest /= 2) {
      std::uniform_int_distribution<long> delays(0, longest);
      std::vector<long> delay(RunsPerCase);
      for (long& d : delay) d = delays(random);
      runs += RunsPerCase;
      runAll(
          RunsPerCase, 4, runGuardMs(),
          [&](int i) {
            Fault fault;
            fault.killAfterMicros = delay[static_cast<std::size_t>(i)];
            return caseRun(c, fault);
          },
          [&](FaultRun& run) {
            const std::string where =
                "killed after " + std::to_string(run.fault.killAfterMicros) + " us";
            ASSERT_FALSE(run.hung) << where;
            const int code = exitCodeOf(*run.program);
            ++codes[code];
            EXPECT_TRUE(code == 128 + SIGKILL || code == 0) << code << ", " << where;
            int left = 0;
            EXPECT_EQ(filesProblem(*run.site, reference.whole, {true, true}, &left), "") << where;
            temps += left;
            const auto files = hubFiles(*run.site);
            const bool halfSent = !files.empty() && files.count("0041.cmd") == 0;
            if (halfSent) ++orphaned;
            if (files.count("0041.cmd") != 0) ++complete;
            if (code == 128 + SIGKILL && (left > 0 || halfSent)) ++inside;
            if (c.name == std::string("mail job")) sendAgain(run, c, reference);
          });
      std::printf(
          "kill -9, %s: %d runs (delays 0 to %ld us): %d killed, %d ended first, "
          "%d inside a rewrite or send; %d temporary files left, %d jobs complete, "
          "%d without a command file\n",
          name, runs, longest, codes[128 + SIGKILL], codes[0], inside, temps, complete, orphaned);
    }
    EXPECT_GE(inside * 20, runs) << inside << " of " << runs
                                 << " runs were killed inside a rewrite or send";
  }
}
