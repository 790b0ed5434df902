// The join file, one line per joined group in reading order:
//
//   comp.os.msdos.misc 123
//   news.answers 0
//
// The group name is the text before the line's first space (a tab does not
// separate), trimmed of blanks; the number is the text after that space,
// trimmed, read as a 32-bit article number (0 when it is not one). A line
// without a space, or one that begins with a space, has an empty group name.
// Lines end in CR LF when written; LF or CR alone read the same. vantrel
// writes a line only for a plain Usenet name (isPlainGroupName); a line with
// any other name is kept as it stands, and the group loop never reads it.
//
// A caller without a home folder or join file gets the site's default join
// file when there is one: the file the "joinfile" key names, else
// "join.default" beside the static file, copied line by line (CR LF ends).
//
// Every reader opens the file again by its path, so a file replaced by a
// rewrite (this run's or another run's) is read as it now is. Every writer
// (updateJoinFile, and joinGroup and leaveGroup for the group list) holds
// "join.lck" while it reads the current file and replaces it in one step.
#include "state/join_file.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "base/group_name.h"
#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/site_config.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "terminal/terminal.h"

JoinState joinState;

namespace {

/// Opens the join file from its first line; a file that has gone since
/// start-up takes the input/output error report.
void startJoinFile(TextReader& reader) {
  if (!openText(reader, siteConfig.joinPath)) ioFailure(errno, "opening", siteConfig.joinPath);
}

/// Every line of the join file as it is now.
std::vector<std::string> currentJoinLines() {
  TextReader reader;
  startJoinFile(reader);
  return readAllTextLines(reader);
}

/// Rewrites the join file in one step while its lock is held: edit gets
/// every line as the file holds it now (another run of the same user may
/// have changed it) and says whether it changed them. A lock file that is
/// not a plain file (a link planted there) is not used: the caller is told,
/// and the join file stays as it is.
template <typename Edit>
void rewriteJoinFile(Edit edit) {
  FileLock lock;
  if (lockFile(lock, siteConfig.joinPath) == LockOutcome::Refused) {
    termLockRefused(siteConfig.joinPath, "join file not updated");
    return;
  }
  std::vector<std::string> lines = currentJoinLines();
  if (edit(lines)) atomicRewrite(siteConfig.joinPath, lines, LineEnd::CrLf);
  unlockFile(lock);
}

}  // namespace

std::string joinLineGroup(std::string_view line) {
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::string();
  return trimBoth(line.substr(0, space));
}

int32_t joinLineNumber(std::string_view line) {
  std::size_t space = line.find(' ');
  std::string_view rest = space == std::string_view::npos ? line : line.substr(space + 1);
  return textToArticleNumber(trimBoth(rest));
}

bool ensureJoinFile() {
  const SiteConfig& c = siteConfig;
  if (nameExists(c.joinPath)) return false;
  TextReader reader;
  if (!openText(reader, c.defaultJoinPath)) return false;
  const std::vector<std::string> lines = readAllTextLines(reader);
  closeText(reader);
  makeFolder(c.userHomeDir);
  // Another session of the same caller may have made it a moment ago: its
  // file is as good as this one.
  if (publishNewFile(c.joinPath, lines, LineEnd::CrLf)) {
    termWriteNotice("new join file from ", c.defaultJoinPath);
    joinState.madeFromDefault = true;
  }
  return fileOpens(c.joinPath);
}

bool openJoinFile() {
  TextReader reader;
  return openText(reader, siteConfig.joinPath);
}

std::set<std::string> joinedGroupNames() {
  std::set<std::string> joined;
  TextReader reader;
  if (!openText(reader, siteConfig.joinPath)) return joined;
  while (!atEndOfText(reader)) joined.insert(joinLineGroup(readTextLine(reader)));
  return joined;
}

std::map<std::string, int32_t> joinedGroupNumbers() {
  std::map<std::string, int32_t> numbers;
  TextReader reader;
  if (!openText(reader, siteConfig.joinPath)) return numbers;
  while (!atEndOfText(reader)) {
    const std::string line = readTextLine(reader);
    numbers.emplace(joinLineGroup(line), joinLineNumber(line));
  }
  return numbers;
}

bool isJoined(const std::string& name) {
  TextReader reader;
  startJoinFile(reader);
  while (!atEndOfText(reader)) {
    if (joinLineGroup(readTextLine(reader)) == name) return true;
  }
  return false;
}

std::string nextJoinedGroup(const std::string& group) {
  TextReader reader;
  startJoinFile(reader);
  if (atEndOfText(reader)) return std::string();
  if (group.empty()) return joinLineGroup(readTextLine(reader));
  while (!atEndOfText(reader)) {
    if (joinLineGroup(readTextLine(reader)) == group) {
      if (atEndOfText(reader)) return std::string();
      return joinLineGroup(readTextLine(reader));
    }
  }
  return std::string();
}

JoinedGroups joinedGroupList() {
  return JoinedGroups(joinState.joinedGroups + 1,
                      static_cast<std::size_t>(joinState.joinedGroupCount));
}

std::optional<std::string> previousJoinedGroup(const std::string& group) {
  TextReader reader;
  startJoinFile(reader);
  std::optional<std::string> before;
  while (!atEndOfText(reader)) {
    std::string name = joinLineGroup(readTextLine(reader));
    if (name == group) return before;
    // A line whose name is not a plain Usenet name is never read, so it is
    // passed by.
    if (name.empty() || isPlainGroupName(name)) before = std::move(name);
  }
  return std::nullopt;
}

int32_t findLastRead(const std::string& group) {
  int32_t lastRead = -1;
  TextReader reader;
  startJoinFile(reader);
  while (lastRead < 0 && !atEndOfText(reader)) {
    std::string line = readTextLine(reader);
    if (joinLineGroup(line) == group) lastRead = joinLineNumber(line);
  }
  if (lastRead < 0) termFailNotice(ExitFailure, "not joined to ", group);
  return lastRead;
}

void updateJoinFile(const std::string& group, const ReadPosition& from, int32_t highestRead) {
  if (highestRead <= from.lastRead || !isPlainGroupName(group)) return;
  termWriteLn("Updating join file...");
  saveReadPosition(group, from, highestRead);
}

void saveReadPosition(const std::string& group, const ReadPosition& from, int32_t highestRead) {
  if (highestRead <= from.lastRead) return;
  // Another run for the same user may have moved a group on meanwhile, and
  // a read position never goes back, so each of this group's lines keeps the
  // larger number.
  rewriteJoinFile([&](std::vector<std::string>& lines) {
    for (std::string& line : lines) {
      if (joinLineGroup(line) != group) continue;
      // A number above a renumbered group's articles belongs to its old numbering.
      const int32_t stored = joinLineNumber(line);
      const bool stale = from.renumberedHighest >= 0 && stored > from.renumberedHighest;
      int32_t number = stale ? highestRead : maxInt(highestRead, stored);
      line = cutText(group + " " + intToText(number));
    }
    return true;
  });
}

ReadPosition restartedReadPosition(int32_t highestArticle) {
  return ReadPosition{0, highestArticle};
}

bool joinGroup(const std::string& group, int32_t number) {
  bool added = false;
  if (!isPlainGroupName(group)) return false;
  rewriteJoinFile([&](std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (joinLineGroup(line) == group) return false;  // joined meanwhile
    lines.push_back(cutText(group + " " + intToText(number)));
    added = true;
    return true;
  });
  return added;
}

std::string leaveGroup(const std::string& group) {
  std::string following;
  rewriteJoinFile([&](std::vector<std::string>& lines) {
    auto ofGroup = [&](const std::string& line) { return joinLineGroup(line) == group; };
    const auto first = std::find_if(lines.begin(), lines.end(), ofGroup);
    if (first == lines.end()) return false;  // left meanwhile
    const auto next = std::find_if_not(first, lines.end(), ofGroup);
    if (next != lines.end()) following = joinLineGroup(*next);
    lines.erase(std::remove_if(lines.begin(), lines.end(), ofGroup), lines.end());
    return true;
  });
  return following;
}

void backupJoinFile() {
  termWriteLn("Backing up join file...");
  bool fillList = joinState.joinedGroupCount == 0;
  std::string backupPath = siteConfig.userHomeDir + "\\join.bak";
  TextReader reader;
  startJoinFile(reader);
  std::string copy;
  while (!atEndOfText(reader)) {
    std::string line = readTextLine(reader);
    copy.append(line).append("\r\n");
    if (fillList && joinState.joinedGroupCount < MaxJoinedGroups) {
      ++joinState.joinedGroupCount;
      joinState.joinedGroups[joinState.joinedGroupCount].assign(joinLineGroup(line));
    }
  }
  // The backup is made new at its name, never through a link there, with the
  // permissions of the file it copies (or left alone when it is that already).
  if (!writeBackupCopy(backupPath, copy, siteConfig.joinPath))
    ioFailure(errno, "creating", backupPath);
}
