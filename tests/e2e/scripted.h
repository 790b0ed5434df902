// Helpers for the load, bad-input and security tests: programs driven by a
// script of "wait for this text, then type that", several of them at once
// from one thread; checks that a join or kill file is whole; the peak memory
// of a finished program; editor scripts; and the account a test runs under.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "site.h"

namespace e2e {

/// The reply composer's question and its notice for an address it refuses,
/// as the caller sees them.
inline const std::string SendQuestion = "<s>end <e>dit <q>uit ";
inline const std::string RefusedNotice =
    "that address cannot be used - nothing sent - press any key ";
/// What the prompt row says after a reply was handed to a mail program
/// (uux, a sendmail), after it was queued in the spool of a scratch site
/// (smart host "hub"), and after w wrote the article; each waits for a key.
inline const std::string SentNotice = "reply sent - press any key ";
inline const std::string QueuedNotice = "reply queued for hub - press any key ";
inline const std::string WrittenNotice = "article written - press any key ";
inline const std::string RefusedNameNotice =
    "that name cannot be used - nothing written - press any key ";

/// One step of a script: wait until the raw output holds `waitFor` (looked
/// for after the place where the previous step's text was found), then send
/// `keys`. An empty `waitFor` sends at once.
struct Step {
  std::string waitFor;
  std::string keys;
};

/// A program and the script it is driven by.
struct Session {
  std::unique_ptr<Program> program;
  std::vector<Step> steps;
  std::size_t next = 0;  ///< index of the step awaited
  std::size_t from = 0;  ///< output position the awaited text is looked for from
  std::chrono::steady_clock::time_point stepStarted;
  bool failed = false;
  std::string failure;  ///< what went wrong, with the end of the output
};

/// Starts a program for a script.
Session startSession(const Launch& how, std::vector<Step> steps);
/// Reads what the program wrote (waiting at most waitMs) and takes every step
/// whose text has come. A step that waited longer than stepTimeoutMs, or a
/// program that ended before its script did, fails the session (the program
/// is then killed). True once the session is over: every step taken and
/// the program ended, or failed.
bool advanceSession(Session& session, int waitMs, int stepTimeoutMs);
/// Runs one session to its end; the failure text, empty when it went well.
std::string runSession(Session& session, int stepTimeoutMs);
/// The exit code of a session whose program has ended (-1 otherwise).
int sessionExitCode(const Session& session);

/// Empty when every line of the text is "group number" (a group name without
/// blanks, one space, a decimal number); otherwise what is wrong.
std::string joinFileProblem(const std::string& text);
/// Empty when every line of the text is a kill-file line of a known field
/// ("Subject: ", "From: ", "Newsgroups: ") or one of `otherLines`.
std::string killFileProblem(const std::string& text,
                            const std::vector<std::string>& otherLines = {});
/// The lines of a text split at `lineEnd` (a last line without one included).
std::vector<std::string> splitLines(const std::string& text, const std::string& lineEnd);
/// The lines of a text split at CR LF.
std::vector<std::string> crlfLines(const std::string& text);
/// How often `piece` occurs in `text`.
int occurrences(const std::string& text, const std::string& piece);

/// True when the programs under test are the sanitizer build.
bool sanitizerBuild();
/// Peak resident memory of an ended program (and the editors it waited
/// for), in kilobytes, from wait4.
long peakMemoryKb(const Program& program);
/// The most memory a program may take in these tests: 64 MB, more under the
/// sanitizers, whose shadow memory and quarantine count as resident.
long memoryLimitKb();

/// Writes an executable shell script into the site.
void writeScript(const Site& site, const std::string& relative, const std::string& body);

/// True when the tests run as root, so that a file's permission bits alone
/// cannot make it unreadable and programs must run as `nobody` to see them.
bool runningAsRoot();
/// Hands the whole site to the account programs run under (`nobody` when
/// the tests run as root; nothing to do otherwise).
void giveSiteToRunner(const Site& site);

/// The end of a text, for failure messages.
std::string tail(const std::string& text, std::size_t bytes = 1500);

}  // namespace e2e
