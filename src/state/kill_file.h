// The kill file: subjects and authors never to be shown, for one group or all;
// the start-up backup with its in-memory copy, the per-group pattern lists
// and the two match tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/short_string.h"

/// The kill file module's state: the current group's patterns and the
/// start-up copy of the file. Written only by the functions below.
struct KillState {
  ShortString<255>* subjectKills = nullptr;  ///< MaxKillEntries patterns, 1-based via killEntry
  int16_t subjectKillCount = 0;              ///< subject patterns in use
  ShortString<255>* fromKills = nullptr;     ///< MaxKillEntries From pieces, 1-based
  int16_t fromKillCount = 0;                 ///< From pieces in use
  ShortString<255>* killLines = nullptr;     ///< the kill file's lines copied at start-up
  int16_t killLineCount = 0;                 ///< lines in killLines
  bool killInMemory = false;                 ///< killLines holds the whole file and is current
  bool killFilePresent = false;              ///< the kill file exists
};
extern KillState killState;

/// Entry n (from 1) of one of the three lists.
inline ShortString<255>& killEntry(ShortString<255>* list, int n) { return list[n - 1]; }

/// The field name of a kill-file line: the text before its first ":"
/// (empty when there is none).
std::string killLineField(std::string_view line);
/// The value of a kill-file line: the text from the second character after
/// its first ":" to the end (the one character after the colon is skipped).
std::string killLineValue(std::string_view line);

/// Points the three lists at their blocks (static storage, never short).
void takeKillBlocks();
/// Sets killFilePresent from the look the site configuration took at start-up
/// (readSiteConfig's answer).
void openKillFile(bool found);
/// Copies the kill file to kill.bak and keeps it in memory when it fits.
void backupKillFile();
/// Fills subjectKills and fromKills for the group, writing "kill: " lines.
void loadGroupKillPatterns(const std::string& group);
/// One "Re: " removed, then an exact match with a subject pattern.
bool isKilledSubject(std::string_view subject);
/// Some From pattern occurs in the text (an empty pattern always does). Both
/// checks compare the text with its line-breaking bytes made blanks, as
/// entries are written.
bool isKilledAuthor(std::string_view author);
/// Adds a "Subject" or "From" pattern to the group's lists (while they have
/// room) and writes "fieldName: value" into the kill file: first line for all
/// groups, else into the group's section or a new one at the end. Creates the
/// kill file when there is none. The value's NUL, LF, CR and Ctrl-Z become
/// blanks (they would split the entry or end the file there); false, and
/// nothing written, when the value is empty.
bool addKillEntry(const std::string& fieldName, const std::string& value, bool allGroups,
                  const std::string& group);
/// Runs rewrite (which reads the kill file as it is now and replaces it)
/// while kill.lck is held. A lock file that is not a plain file is not used:
/// the caller is told "kill file not updated", nothing is rewritten, false.
bool rewriteKillFileLocked(const std::function<void()>& rewrite);
/// Reads the group's patterns from the kill file as it is now, without the
/// "kill: " lines, after an entry was taken out; later groups read the file.
void reloadGroupKillPatterns(const std::string& group);
