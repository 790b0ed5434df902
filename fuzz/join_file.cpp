// Fuzzes the join file: the bytes are a join file, read line by line as the
// program reads it, walked by the group lookups, backed up, and rewritten
// for a group that has been read further.
#include <cstdint>
#include <string>
#include <vector>

#include "base/group_name.h"
#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/site_config.h"
#include "fuzz_support.h"
#include "platform/text_file.h"
#include "scan/article_table.h"
#include "state/join_file.h"

namespace {

/// The group the run passes to the join and kill file functions.
std::string currentGroup;

using fuzz_support::require;

/// Every line of the join file, each split as the join file splits it;
/// returns the first line's group name, and whether one of that group's
/// lines holds a number that is not negative (the group lookup passes over
/// the others and ends the program without one).
std::string splitEveryLine(const std::vector<std::string>& lines, bool& hasReadPosition) {
  std::string firstGroup;
  bool first = true;
  hasReadPosition = false;
  for (const std::string& line : lines) {
    require(line.size() <= MaxText, "line cut to 255");
    require(line.find_first_of("\r\n") == std::string::npos, "line holds no line end");
    std::string group = joinLineGroup(line);
    require(group.size() <= line.size(), "group name within its line");
    require(group.find(' ') == std::string::npos, "group name holds no space");
    if (first) firstGroup = group;
    if (group == firstGroup && joinLineNumber(line) >= 0) hasReadPosition = true;
    first = false;
  }
  return firstGroup;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  siteConfig.userHomeDir = fuzz_support::startInScratchHome();
  siteConfig.joinPath = siteConfig.userHomeDir + "/join";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::writeFile(siteConfig.joinPath,
                          std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> joinLines = fuzz_support::linesOf(siteConfig.joinPath);
  bool hasReadPosition = false;
  currentGroup = splitEveryLine(joinLines, hasReadPosition);

  require(openJoinFile(), "join file is found");
  TextReader reader;
  require(openText(reader, siteConfig.joinPath), "join file opens");
  require(readAllTextLines(reader) == joinLines, "the line reader takes every line");

  joinState.joinedGroupCount = 0;
  backupJoinFile();
  require(joinState.joinedGroupCount >= 0 && joinState.joinedGroupCount <= MaxJoinedGroups,
          "joined groups fit");
  require(fuzz_support::linesOf(siteConfig.userHomeDir + "/join.bak") == joinLines,
          "the backup holds every line");

  (void)nextJoinedGroup(currentGroup);
  if (!hasReadPosition) return 0;
  require(isJoined(currentGroup), "the first line's group is joined");
  const int32_t lastRead = findLastRead(currentGroup);
  require(lastRead >= 0, "the group's read position is found");
  if (lastRead == INT32_MAX) return 0;

  // Reading one article further moves the group's line on, and only forward;
  // a line whose name is not a plain Usenet name is never rewritten.
  articleTable.highestRead = lastRead + 1;
  updateJoinFile(currentGroup, ReadPosition{lastRead}, articleTable.highestRead);
  if (!isPlainGroupName(currentGroup)) {
    require(fuzz_support::linesOf(siteConfig.joinPath) == joinLines, "an odd name's line is kept");
    return 0;
  }
  require(isJoined(currentGroup), "the group stays joined after a rewrite");
  const int32_t after = findLastRead(currentGroup);
  // A group name so long that its number is cut off the 255-character line
  // cannot keep its number; every other line must.
  if (currentGroup.size() + 1 + intToText(lastRead + 1).size() <= MaxText)
    require(after == lastRead + 1, "the rewritten line holds the new number");
  return 0;
}
