// Helpers of the fault tests: a scratch site with one article to read, reply
// to, kill and write; scripted runs that meet a fault at a marked step (a file
// size limit set on the running program, or SIGKILL after a delay), many of
// them at once; and the check that every file the program keeps is whole.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "scripted.h"
#include "site.h"

namespace e2e {

/// The group of the fault site and its one article.
inline const std::string FaultGroup = "comp.misc";
inline const std::string FaultGroupDir = Site::groupPath(FaultGroup);
constexpr long FaultArticle = 12345;
inline const std::string FaultArticlePath = FaultGroupDir + "/12345";

/// Texts the runs wait for.
inline const std::string SelectionShown = "more on later screen(s)";
inline const std::string ArticleEnd = "So are wheels.";
inline const std::string KillQuestion = "this group: <s>ubject";

/// The files of the fault site before any run.
inline const std::string OldJoin = "comp.misc 0\r\n";
inline const std::string OldKill = "Subject: spam\r\nNewsgroups: rec.food\r\nFrom: pest\r\n";
inline const std::string OldSequence = "0041\r\n";

/// The fault site: alice joined to comp.misc (nothing read), the kill file
/// OldKill, the article FaultArticle, and the editor bin/edit.sh, which runs
/// the shell commands `editorBody` with $last naming the file it was given.
Site faultSite(const std::string& editorBody = "");
/// The door program (a caller who is not trusted) on pipes, or the trusted
/// console program on a pseudo-terminal, using the site's editor.
Launch faultLaunch(const Site& site, bool door);

/// One step of a run: once the output holds `waitFor` (looked for after the
/// previous step's text), the run's fault is applied when `fault` is set, then
/// `keys` are sent.
struct FaultStep {
  std::string waitFor;
  std::string keys;
  bool fault = false;
};

/// What happens at the step marked `fault`.
struct Fault {
  long long fileSizeLimit = -1;  ///< RLIMIT_FSIZE set on the running program before the keys
  long killAfterMicros = -1;     ///< SIGKILL this many microseconds after the keys
  std::function<void()> change;  ///< run before the keys (a change made on disk)
};

/// One program driven by its steps.
struct FaultRun {
  std::unique_ptr<Site> site;
  Launch how;
  std::vector<FaultStep> steps;
  Fault fault;
  std::unique_ptr<Program> program;
  int index = 0;                                       ///< the number runAll made it under
  std::size_t next = 0;                                ///< the step awaited
  std::size_t from = 0;                                ///< where its text is looked for
  std::chrono::steady_clock::time_point faultSent{};   ///< when the marked step's keys went out
  std::chrono::steady_clock::time_point afterFault{};  ///< when the next step's text came after it
  std::chrono::steady_clock::time_point ended{};       ///< when the program was seen to end
  bool hung = false;  ///< it did not end within the guard and was killed
};

/// Starts the run's program.
void startRun(FaultRun& run);
/// Takes every step whose text has come (reading what is there first); true
/// once every step is taken.
bool takeSteps(FaultRun& run);
/// Runs `count` runs to their ends, `atOnce` of them at a time: make(i) builds
/// run i, done(run) checks it once its program has ended (or hung: a run that
/// does not end within guardMs is killed and marked), and the run is then
/// dropped.
void runAll(int count, int atOnce, int guardMs, const std::function<FaultRun(int)>& make,
            const std::function<void(FaultRun&)>& done);
/// The guard for one run: generous, longer for the sanitizer build.
int runGuardMs();

/// What whole files look like after a run that got as far as it could.
struct WholeFiles {
  std::string join = OldJoin;          ///< the join file a finished run leaves
  std::string kill = OldKill;          ///< the kill file a finished run leaves
  std::string sequence = OldSequence;  ///< the sequence file a finished run leaves
  /// The text of each job file of job 0041 by its extension ("XQT", "DAT",
  /// "cmd"); the files of another job are these with its number for 0041.
  std::map<std::string, std::string> job;
  std::string outboxCopy;  ///< the text of a whole outbox copy
};
/// How a check treats what a run may have left half done.
struct Leftovers {
  bool orphanJobFiles = false;  ///< execute or data files without their command file
  bool tempFiles = false;       ///< dot-named temporary files (only a killed run leaves them)
};
/// Empty when the join, kill and sequence files are old or new byte for
/// byte, every job file and outbox copy is whole, no command file lacks its
/// execute or data file, and nothing else is left; otherwise what is wrong.
/// `tempFiles` (when given) gets the number of temporary files found.
std::string filesProblem(const Site& site, const WholeFiles& whole, Leftovers allowed,
                         int* tempFiles = nullptr);
/// The texts a run without faults left: the site's state files, its job
/// files of job 0041 and its outbox copy.
WholeFiles wholeFilesOf(const Site& site);

/// The seed of the random moments of the fault tests: VANTREL_FAULT_SEED,
/// else a fixed one.
unsigned faultSeed();
/// Keys sent to a program that has just ended must not end the test runner.
void ignoreBrokenPipes();

/// The error line of a write that did not fit under the limit.
std::string fileTooLargeLine(const std::string& dosPath);
/// User and system time of an ended program, in milliseconds.
long cpuMilliseconds(const Program& program);

}  // namespace e2e
