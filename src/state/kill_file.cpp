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
// An entry is the line "Subject: " or "From: " + the value. An entry for all
// groups becomes the file's first line; an entry for one group goes right
// after each "Newsgroups: " line of the group, or, when there is none, into a
// new section at the file's end. The file is read and replaced while
// "kill.lck" is held, and replaced in one step, so a crash leaves the old or
// the new file whole and two runs for one user never lose each other's entries.
//
// The file is read by opening it again by its path each time, so a file
// replaced by a rewrite is read as it now is.
#include "state/kill_file.h"

#include <cerrno>
#include <functional>
#include <new>
#include <type_traits>
#include <vector>

#include "base/build_profile.h"
#include "base/string_utils.h"
#include "config/site_config.h"
#include "platform/fatal.h"
#include "platform/text_file.h"
#include "terminal/terminal.h"

KillState killState;

namespace {

/// Opens the kill file from its first line; one that has gone since it was
/// found takes the input/output error report.
void startKillFile(TextReader& reader) {
  if (!openText(reader, siteConfig.killPath)) ioFailure(errno, "opening", siteConfig.killPath);
}

/// Appends a pattern to a list unless the list is full.
/// A pattern is held, and compared, with its line-breaking bytes as blanks:
/// the form the program writes entries in (a file written by hand may hold a
/// NUL).
void appendPattern(ShortString<255>* list, int16_t& count, std::string_view value) {
  if (count >= MaxKillEntries) return;
  ++count;
  killEntry(list, count).assign(holdsLineBreaker(value) ? lineSafe(value) : std::string(value));
}

/// The per-group walk over one kill-file line; section is the group whose
/// section the walk is in. A subject taken is announced ("kill: ") unless
/// announce is false.
void takeGroupPattern(std::string_view line, std::string& section, const std::string& group,
                      bool announce = true) {
  std::string field = killLineField(line);
  if (field == "Newsgroups") section = killLineValue(line);
  if (section != group) return;
  if (field == "Subject") {
    if (announce) termWriteNotice("kill: ", line);
    appendPattern(killState.subjectKills, killState.subjectKillCount, killLineValue(line));
  } else if (field == "From") {
    appendPattern(killState.fromKills, killState.fromKillCount, killLineValue(line));
  }
}

/// The kill file's lines as they are now; none when it does not exist (yet).
std::vector<std::string> currentKillLines() {
  TextReader reader;
  if (!openText(reader, siteConfig.killPath)) {
    if (errno == ENOENT) return {};
    ioFailure(errno, "opening", siteConfig.killPath);
  }
  return readAllTextLines(reader);
}

/// The kill file with the entry placed as the scope asks.
std::vector<std::string> withEntry(const std::vector<std::string>& lines, const std::string& entry,
                                   bool allGroups, const std::string& group) {
  std::vector<std::string> result;
  bool placed = false;
  if (allGroups) {
    result.push_back(entry);
    placed = true;
  }
  for (const std::string& line : lines) {
    result.push_back(line);
    if (!allGroups && killLineField(line) == "Newsgroups" && killLineValue(line) == group) {
      result.push_back(entry);
      placed = true;
    }
  }
  if (!placed) {
    result.push_back(cutText("Newsgroups: " + group));
    result.push_back(entry);
  }
  return result;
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

namespace {

/// Storage for the three kill lists: zero bytes in static storage, where
/// ShortString texts (an implicit-lifetime aggregate) begin to live as empty
/// texts. A page becomes resident only when an entry on it is written, so a
/// run without a kill file touches none of them. (A static array of texts
/// would be set to empty by a constructor at start-up, touching them all.)
constexpr std::size_t KillBlockBytes = MaxKillEntries * sizeof(ShortString<255>);
alignas(ShortString<255>) unsigned char killStorage[3][KillBlockBytes];

ShortString<255>* killBlock(int i) {
  return std::launder(reinterpret_cast<ShortString<255>*>(killStorage[i]));
}

}  // namespace

void takeKillBlocks() {
  static_assert(std::is_aggregate_v<ShortString<255>> &&
                std::is_trivially_destructible_v<ShortString<255>>);
  killState.subjectKills = killBlock(0);
  killState.fromKills = killBlock(1);
  killState.killLines = killBlock(2);
}

void openKillFile(bool found) { killState.killFilePresent = found; }

void backupKillFile() {
  killState.killInMemory = true;
  killState.killLineCount = 0;
  if (!killState.killFilePresent) return;
  termWriteLn("Backing up kill file...");
  std::string backupPath = siteConfig.userHomeDir + "\\kill.bak";
  TextReader reader;
  startKillFile(reader);
  std::string copy;
  while (!atEndOfText(reader)) {
    std::string line = readTextLine(reader);
    copy.append(line).append("\r\n");
    if (killState.killLineCount < MaxKillEntries) {
      ++killState.killLineCount;
      killEntry(killState.killLines, killState.killLineCount).assign(line);
    } else {
      killState.killInMemory = false;  // longer than the copy, which is then not used
    }
  }
  // The backup is made new at its name, never through a link there, with the
  // permissions of the file it copies (or left alone when it is that already).
  if (!writeBackupCopy(backupPath, copy, siteConfig.killPath))
    ioFailure(errno, "creating", backupPath);
}

void loadGroupKillPatterns(const std::string& group) {
  killState.subjectKillCount = 0;
  killState.fromKillCount = 0;
  if (!killState.killFilePresent) return;
  // Lines before the first "Newsgroups" line count for every group.
  std::string section = group;
  if (killState.killInMemory) {
    for (int i = 1; i <= killState.killLineCount; ++i)
      takeGroupPattern(killEntry(killState.killLines, i).view(), section, group);
    return;
  }
  termWriteLn("reading in kill file...");
  TextReader reader;
  startKillFile(reader);
  while (!atEndOfText(reader)) takeGroupPattern(readTextLine(reader), section, group);
}

// The file holds values with their line-breaking bytes made blanks (so that
// they cannot end the file early): an article's value is compared in that
// form too.
bool isKilledSubject(std::string_view subject) {
  if (killState.subjectKillCount == 0) return false;
  std::string bare = stripOneRe(subject);
  if (holdsLineBreaker(bare)) bare = lineSafe(bare);
  for (int i = 1; i <= killState.subjectKillCount; ++i) {
    if (killEntry(killState.subjectKills, i).view() == bare) return true;
  }
  return false;
}

bool isKilledAuthor(std::string_view author) {
  if (killState.fromKillCount == 0) return false;
  const std::string safe = holdsLineBreaker(author) ? lineSafe(author) : std::string();
  const std::string_view value = safe.empty() ? author : std::string_view(safe);
  for (int i = 1; i <= killState.fromKillCount; ++i) {
    if (value.find(killEntry(killState.fromKills, i).view()) != std::string_view::npos) return true;
  }
  return false;
}

bool addKillEntry(const std::string& fieldName, const std::string& rawValue, bool allGroups,
                  const std::string& group) {
  // A line end, NUL or Ctrl-Z in the value would split the entry or end the
  // file there, losing every entry after it; an empty value would match
  // everything. The first becomes a blank; the second is not written.
  const std::string value = lineSafe(rawValue);
  if (value.empty()) return false;
  termWriteLn("Updating kill file...");
  killState.killInMemory = false;  // from now on every group reads the file
  if (fieldName == "Subject") {
    if (killState.subjectKillCount < MaxKillEntries)
      killEntry(killState.subjectKills, ++killState.subjectKillCount).assign(value);
  } else if (fieldName == "From") {
    if (killState.fromKillCount < MaxKillEntries)
      killEntry(killState.fromKills, ++killState.fromKillCount).assign(value);
  }
  std::string entry = cutText(fieldName + ": " + value);
  // The file is read as it is now under the lock, whether this run found one
  // at start-up or not: another run may have created or changed it meanwhile.
  // A lock file that is not a plain file (a link planted there) is not used:
  // the entry hides what it matches in this group only, and the caller is told.
  if (rewriteKillFileLocked([&] {
        atomicRewrite(siteConfig.killPath, withEntry(currentKillLines(), entry, allGroups, group),
                      LineEnd::CrLf);
      }))
    killState.killFilePresent = true;
  return true;
}

bool rewriteKillFileLocked(const std::function<void()>& rewrite) {
  FileLock lock;
  if (lockFile(lock, siteConfig.killPath) == LockOutcome::Refused) {
    termLockRefused(siteConfig.killPath, "kill file not updated");
    return false;
  }
  rewrite();
  unlockFile(lock);
  return true;
}

void reloadGroupKillPatterns(const std::string& group) {
  killState.killInMemory = false;
  killState.subjectKillCount = 0;
  killState.fromKillCount = 0;
  TextReader reader;
  if (!openText(reader, siteConfig.killPath)) {
    if (errno == ENOENT) return;
    ioFailure(errno, "opening", siteConfig.killPath);
  }
  std::string section = group;
  while (!atEndOfText(reader)) takeGroupPattern(readTextLine(reader), section, group, false);
}
