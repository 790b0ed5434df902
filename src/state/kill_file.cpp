// The kill file, text lines of the form "Field: value":
//
//   Subject: make money fast        <- before any Newsgroups line: every group
//   Newsgroups: comp.misc           <- starts the section of comp.misc
//   From: spammer                   <- applies to comp.misc only
//
// A line is split at its first ":"; the value starts at the second character
// after the colon (the program always writes ": "). "Subject" lines are
// subjects matched exactly after one leading "Re: " is dropped; "From" lines
// are pieces looked for anywhere in the From: value. A "Newsgroups" line's
// whole value names the one group its section applies to. Any other line is
// ignored here and kept unchanged by every rewrite. Lines end in CR LF when
// written; at most 255 characters of a line are kept.
//
// The file is read by opening it again by its path each time, so a file
// replaced by a rewrite is read as it now is.
#include "state/kill_file.h"

#include <cerrno>
#include <new>

#include "platform/fatal.h"
#include "platform/text_file.h"
#include "startup/build_profile.h"
#include "startup/group_loop.h"
#include "startup/site_config.h"
#include "startup/string_utils.h"
#include "terminal/terminal.h"

ShortString<255>* subjectKills = nullptr;
int16_t subjectKillCount = 0;
ShortString<255>* fromKills = nullptr;
int16_t fromKillCount = 0;
ShortString<255>* killLines = nullptr;
int16_t killLineCount = 0;
bool killInMemory = false;
bool killFilePresent = false;

namespace {

/// Opens the kill file from its first line; one that has gone since it was
/// found takes the input/output error report.
void startKillFile(TextReader& reader) {
  if (!openText(reader, siteConfig.killPath)) ioFailure(errno, "opening", siteConfig.killPath);
}

/// Appends a pattern to a list unless the list is full.
void appendPattern(ShortString<255>* list, int16_t& count, std::string_view value) {
  if (count >= MaxKillEntries) return;
  ++count;
  killEntry(list, count).assign(value);
}

/// The per-group walk over one kill-file line; section is the group whose
/// section the walk is in.
void takeGroupPattern(std::string_view line, std::string& section) {
  std::string field = killLineField(line);
  if (field == "Newsgroups") section = killLineValue(line);
  if (section != currentGroup) return;
  if (field == "Subject") {
    termWriteLn("kill: ", line);
    appendPattern(subjectKills, subjectKillCount, killLineValue(line));
  } else if (field == "From") {
    appendPattern(fromKills, fromKillCount, killLineValue(line));
  }
}

}  // namespace

std::string killLineField(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::string();
  return std::string(line.substr(0, colon));
}

std::string killLineValue(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon + 2 >= line.size()) return std::string();
  return std::string(line.substr(colon + 2));
}

bool takeKillBlocks() {
  if (subjectKills != nullptr && fromKills != nullptr && killLines != nullptr) return true;
  subjectKills = new (std::nothrow) ShortString<255>[MaxKillEntries];
  fromKills = new (std::nothrow) ShortString<255>[MaxKillEntries];
  killLines = new (std::nothrow) ShortString<255>[MaxKillEntries];
  return subjectKills != nullptr && fromKills != nullptr && killLines != nullptr;
}

void openKillFile() {
  TextReader reader;
  killFilePresent = openText(reader, siteConfig.killPath);
}

void backupKillFile() {
  killInMemory = true;
  killLineCount = 0;
  if (!killFilePresent) return;
  termWriteLn("Backing up kill file...");
  std::string backupPath = siteConfig.userHomeDir + "\\kill.bak";
  TextReader reader;
  startKillFile(reader);
  TextWriter backup;
  if (!openTextWriter(backup, backupPath, LineEnd::CrLf)) ioFailure(errno, "creating", backupPath);
  while (!atEndOfText(reader)) {
    std::string line = readTextLine(reader);
    writeTextLine(backup, line);
    if (killLineCount < MaxKillEntries) {
      ++killLineCount;
      killEntry(killLines, killLineCount).assign(line);
    } else {
      killInMemory = false;  // longer than the copy, which is then not used
    }
  }
  closeTextWriter(backup);
}

void loadGroupKillPatterns() {
  subjectKillCount = 0;
  fromKillCount = 0;
  if (!killFilePresent) return;
  // Lines before the first "Newsgroups" line count for every group.
  std::string section = currentGroup;
  if (killInMemory) {
    for (int i = 1; i <= killLineCount; ++i) takeGroupPattern(killEntry(killLines, i).view(), section);
    return;
  }
  termWriteLn("reading in kill file...");
  TextReader reader;
  startKillFile(reader);
  while (!atEndOfText(reader)) takeGroupPattern(readTextLine(reader), section);
}

bool isKilledSubject(std::string_view subject) {
  std::string bare = stripOneRe(subject);
  for (int i = 1; i <= subjectKillCount; ++i) {
    if (killEntry(subjectKills, i).view() == bare) return true;
  }
  return false;
}

bool isKilledAuthor(std::string_view author) {
  for (int i = 1; i <= fromKillCount; ++i) {
    if (author.find(killEntry(fromKills, i).view()) != std::string_view::npos) return true;
  }
  return false;
}
