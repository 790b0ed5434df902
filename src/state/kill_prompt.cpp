// The kill prompt and the writing of one entry into the kill file (its format
// is described in kill_file.cpp). An entry is the line "Subject: " or
// "From: " + the value. An entry for all groups becomes the file's first
// line; an entry for this group goes right after each "Newsgroups: " line of
// the group, or, when there is none, into a new section at the file's end.
//
// The file is read and replaced while "kill.lck" is held, and replaced in one
// step, so a crash leaves the old or the new file whole and two runs for one
// user never lose each other's entries.
#include "state/kill_prompt.h"

#include <cerrno>
#include <vector>

#include "platform/fatal.h"
#include "platform/text_file.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "startup/build_profile.h"
#include "startup/group_loop.h"
#include "startup/short_string.h"
#include "startup/site_config.h"
#include "state/kill_file.h"
#include "terminal/terminal.h"

namespace {

constexpr const char* KillPromptText = "this group: <s>ubject <f>rom; always <S>ubject <F>rom; <o>ops";

bool isKillAnswer(uint8_t key) {
  return key == 's' || key == 'f' || key == 'S' || key == 'F' || key == 'o';
}

/// The kill file's lines as they are now; none when it does not exist (yet).
std::vector<std::string> currentKillLines() {
  std::vector<std::string> lines;
  TextReader reader;
  if (!openText(reader, siteConfig.killPath)) {
    if (errno == ENOENT) return lines;
    ioFailure(errno, "opening", siteConfig.killPath);
  }
  while (!atEndOfText(reader)) lines.push_back(readTextLine(reader));
  return lines;
}

/// The kill file with the entry placed as the scope asks.
std::vector<std::string> withEntry(const std::vector<std::string>& lines,
                                   const std::string& entry, bool allGroups) {
  std::vector<std::string> result;
  bool placed = false;
  if (allGroups) {
    result.push_back(entry);
    placed = true;
  }
  for (const std::string& line : lines) {
    result.push_back(line);
    if (!allGroups && killLineField(line) == "Newsgroups" && killLineValue(line) == currentGroup) {
      result.push_back(entry);
      placed = true;
    }
  }
  if (!placed) {
    result.push_back(cutText("Newsgroups: " + currentGroup));
    result.push_back(entry);
  }
  return result;
}

}  // namespace

void addKillEntry(const std::string& fieldName, const std::string& value, bool allGroups) {
  termWriteLn("Updating kill file...");
  killInMemory = false;  // from now on every group reads the file
  if (fieldName == "Subject") {
    if (subjectKillCount < MaxKillEntries) killEntry(subjectKills, ++subjectKillCount).assign(value);
  } else if (fieldName == "From") {
    if (fromKillCount < MaxKillEntries) killEntry(fromKills, ++fromKillCount).assign(value);
  }
  std::string entry = cutText(fieldName + ": " + value);
  // The file is read as it is now under the lock, whether this run found one
  // at start-up or not: another run may have created or changed it meanwhile.
  FileLock lock;
  lockFile(lock, siteConfig.killPath);
  atomicRewrite(siteConfig.killPath, withEntry(currentKillLines(), entry, allGroups), LineEnd::CrLf);
  unlockFile(lock);
  killFilePresent = true;
}

void applyKillAnswer(PagerState& state, uint8_t key) {
  int row = state.articleIndex;
  if (key == 's' || key == 'S') {
    addKillEntry("Subject", articleTable.subject[row].str(), key == 'S');
    for (int i = 1; i <= articleTable.count; ++i) {
      if (isKilledSubject(articleTable.subject[i].view())) articleTable.selected[i] = false;
    }
  } else if (key == 'f' || key == 'F') {
    addKillEntry("From", addressOf(articleAuthor(row).str()), key == 'F');
    for (int i = 1; i <= articleTable.count; ++i) {
      if (isKilledAuthor(articleAuthor(i).view())) articleTable.selected[i] = false;
    }
  } else {
    return;  // "o": the article stays open
  }
  state.articleDone = true;
}

void runKillPrompt(PagerState& state) {
  uint8_t key = 0;
  do {
    termClearAt(1, PromptRow);
    termWriteText(KillPromptText);
    key = termReadKey();
  } while (!isKillAnswer(key));
  termClearAt(1, PromptRow);
  applyKillAnswer(state, key);
}
