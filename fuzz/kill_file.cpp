// Fuzzes the kill file: the bytes are a kill file, backed up and taken into
// memory at start-up, its patterns loaded for one group both from that copy
// and from the file itself, and the two kill tests run on a few texts.
#include <cstdint>
#include <string>
#include <vector>

#include "base/build_profile.h"
#include "config/site_config.h"
#include "fuzz_support.h"
#include "platform/text_file.h"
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
  return 0;
}
