// Fuzzes the kill file: the bytes are a kill file, backed up and taken into
// memory at start-up, its patterns loaded for one group both from that copy
// and from the file itself, and the two kill tests run on a few texts.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/text_file.h"
#include "startup/build_profile.h"
#include "startup/group_loop.h"
#include "startup/site_config.h"
#include "state/kill_file.h"

namespace {

using fuzz_support::require;

struct Patterns {
  std::vector<std::string> subjects;
  std::vector<std::string> authors;
  bool operator==(const Patterns&) const = default;
};

Patterns loadPatterns() {
  loadGroupKillPatterns();
  require(subjectKillCount >= 0 && subjectKillCount <= MaxKillEntries, "subject list fits");
  require(fromKillCount >= 0 && fromKillCount <= MaxKillEntries, "from list fits");
  Patterns patterns;
  for (int i = 1; i <= subjectKillCount; ++i) patterns.subjects.push_back(killEntry(subjectKills, i).str());
  for (int i = 1; i <= fromKillCount; ++i) patterns.authors.push_back(killEntry(fromKills, i).str());
  return patterns;
}

constexpr const char* SampleTexts[] = {"", "x", "Re: x", "make money fast", "Re: Re: make money fast",
                                       "spammer@example.com (Spam Mer)"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  siteConfig.userHomeDir = fuzz_support::startInScratchHome();
  siteConfig.killPath = siteConfig.userHomeDir + "/kill";
  require(takeKillBlocks(), "kill blocks are taken");
  currentGroup = "comp.misc";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::writeFile(siteConfig.killPath,
                          std::string_view(reinterpret_cast<const char*>(data), size));
  openKillFile();
  require(killFilePresent, "the kill file is found");
  backupKillFile();
  require(killLineCount >= 0 && killLineCount <= MaxKillEntries, "in-memory copy fits");
  const std::vector<std::string> killFileLines = fuzz_support::linesOf(siteConfig.killPath);
  require(fuzz_support::linesOf(siteConfig.userHomeDir + "/kill.bak") == killFileLines, "the backup holds every line");
  require(killInMemory == (killFileLines.size() <= static_cast<std::size_t>(MaxKillEntries)),
          "the file is kept in memory exactly when it fits");

  // The in-memory copy, when it is used, must give the file's own patterns.
  const bool inMemory = killInMemory;
  Patterns patterns = loadPatterns();
  if (inMemory) {
    killInMemory = false;
    require(loadPatterns() == patterns, "in-memory copy and file give the same patterns");
    killInMemory = true;
  }

  for (const std::string& subject : patterns.subjects) {
    require(isKilledSubject(subject) || subject.substr(0, 4) == "Re: ", "a subject pattern kills itself");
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
