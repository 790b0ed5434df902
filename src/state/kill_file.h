// The kill file: subjects and authors never to be shown, for one group or all;
// the start-up backup with its in-memory copy, the per-group pattern lists
// and the two match tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "startup/short_string.h"

extern ShortString<255>* subjectKills;  ///< MaxKillEntries patterns, 1-based via killEntry
extern int16_t subjectKillCount;
extern ShortString<255>* fromKills;
extern int16_t fromKillCount;
extern ShortString<255>* killLines;     ///< the kill file's lines copied at start-up
extern int16_t killLineCount;
extern bool killInMemory;               ///< killLines holds the whole file and is current
extern bool killFilePresent;            ///< the kill file exists

/// Entry n (from 1) of one of the three lists.
inline ShortString<255>& killEntry(ShortString<255>* list, int n) { return list[n - 1]; }

/// The field name of a kill-file line: the text before its first ":"
/// (empty when there is none).
std::string killLineField(std::string_view line);
/// The value of a kill-file line: the text from the second character after
/// its first ":" to the end (the one character after the colon is skipped).
std::string killLineValue(std::string_view line);

/// Takes the three list blocks; false when memory cannot supply them.
bool takeKillBlocks();
/// Tries to open the kill file at start-up; sets killFilePresent.
void openKillFile();
/// Copies the kill file to kill.bak and keeps it in memory when it fits.
void backupKillFile();
/// Fills subjectKills and fromKills for currentGroup, writing "kill: " lines.
void loadGroupKillPatterns();
/// One "Re: " removed, then an exact match with a subject pattern.
bool isKilledSubject(std::string_view subject);
/// Some From pattern occurs in the text (an empty pattern always does).
bool isKilledAuthor(std::string_view author);
