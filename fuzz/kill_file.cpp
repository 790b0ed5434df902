// Fuzzes the kill file: the bytes are a kill file, backed up and taken into
// memory at start-up, its patterns loaded for one group both from that copy
// and from the file itself, and the two kill tests run on a few texts; the
// caller's list of entries names the patterns the group loads, and taking
// its first entry out changes no other byte.
#include <cstdint>
#include <string>
#include <vector>

#include "base/build_profile.h"
#include "base/string_utils.h"
#include "config/site_config.h"
#include "fuzz_support.h"
#include "platform/text_file.h"
#include "state/kill_entries.h"
#include "state/kill_file.h"

namespace {

/// The group the run passes to the join and kill file functions.
std::string currentGroup;

using fuzz_support::require;

struct Patterns {
  std::vector<std::string> subjects;
  std::vector<std::string> authors;
  bool operator==(const Patterns&) const = default;
};

Patterns loadPatterns() {
  loadGroupKillPatterns(currentGroup);
  require(killState.subjectKillCount >= 0 && killState.subjectKillCount <= MaxKillEntries,
          "subject list fits");
  require(killState.fromKillCount >= 0 && killState.fromKillCount <= MaxKillEntries,
          "from list fits");
  Patterns patterns;
  for (int i = 1; i <= killState.subjectKillCount; ++i)
    patterns.subjects.push_back(killEntry(killState.subjectKills, i).str());
  for (int i = 1; i <= killState.fromKillCount; ++i)
    patterns.authors.push_back(killEntry(killState.fromKills, i).str());
  return patterns;
}

constexpr const char* SampleTexts[] = {"",
                                       "x",
                                       "Re: x",
                                       "make money fast",
                                       "Re: Re: make money fast",
                                       "spammer@example.com (Spam Mer)"};

/// The list K shows: its entries for the group, in order, are the group's
/// patterns (while the lists have room); the first entry taken out leaves
/// every other byte and every other entry.
void checkEntryList(const std::string& bytes, const Patterns& patterns) {
  const std::vector<KillListEntry> entries = killFileEntries();
  Patterns listed;
  for (const KillListEntry& entry : entries) {
    if (!entry.allGroups && entry.group != currentGroup) continue;
    std::string value = killLineValue(entry.line);
    if (holdsLineBreaker(value)) value = lineSafe(value);
    auto& list = killLineField(entry.line) == "Subject" ? listed.subjects : listed.authors;
    if (list.size() < static_cast<std::size_t>(MaxKillEntries)) list.push_back(value);
  }
  require(listed == patterns, "the listed entries are the group's patterns");
  if (entries.empty()) return;
  std::string expected = bytes;
  expected.erase(entries[0].start, entries[0].length);
  require(removeKillEntry(entries[0], currentGroup) == KillRemoval::Removed, "the entry is taken");
  std::string now;
  require(readFileBytes(siteConfig.killPath, now, SIZE_MAX) && now == expected,
          "no other byte changes");
  const std::vector<KillListEntry> after = killFileEntries();
  require(after.size() + 1 == entries.size(), "one entry fewer");
  for (std::size_t i = 0; i < after.size(); ++i)
    require(after[i].line == entries[i + 1].line &&
                after[i].allGroups == entries[i + 1].allGroups &&
                after[i].group == entries[i + 1].group,
            "the other entries stay");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  siteConfig.userHomeDir = fuzz_support::startInScratchHome();
  siteConfig.killPath = siteConfig.userHomeDir + "/kill";
  takeKillBlocks();
  currentGroup = "comp.misc";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::writeFile(siteConfig.killPath,
                          std::string_view(reinterpret_cast<const char*>(data), size));
  openKillFile(fileOpens(siteConfig.killPath));  // the configuration's look
  require(killState.killFilePresent, "the kill file is found");
  backupKillFile();
  require(killState.killLineCount >= 0 && killState.killLineCount <= MaxKillEntries,
          "in-memory copy fits");
  const std::vector<std::string> killFileLines = fuzz_support::linesOf(siteConfig.killPath);
  require(fuzz_support::linesOf(siteConfig.userHomeDir + "/kill.bak") == killFileLines,
          "the backup holds every line");
  require(
      killState.killInMemory == (killFileLines.size() <= static_cast<std::size_t>(MaxKillEntries)),
      "the file is kept in memory exactly when it fits");

  // The in-memory copy, when it is used, must give the file's own patterns.
  const bool inMemory = killState.killInMemory;
  Patterns patterns = loadPatterns();
  if (inMemory) {
    killState.killInMemory = false;
    require(loadPatterns() == patterns, "in-memory copy and file give the same patterns");
    killState.killInMemory = true;
  }

  for (const std::string& subject : patterns.subjects) {
    require(isKilledSubject(subject) || subject.substr(0, 4) == "Re: ",
            "a subject pattern kills itself");
    require(isKilledSubject("Re: " + subject), "a reply to a killed subject is killed");
  }
  for (const std::string& author : patterns.authors)
    require(isKilledAuthor(author), "a From pattern kills itself");
  for (const char* text : SampleTexts) {
    (void)isKilledSubject(text);
    (void)isKilledAuthor(text);
  }
  checkEntryList(std::string(reinterpret_cast<const char*>(data), size), patterns);
  return 0;
}
