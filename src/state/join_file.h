// The join file: the user's groups in reading order, each with the number of
// the last article read; walked by the group loop, rewritten when the user
// has read further, backed up at every start.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "base/short_string.h"

inline constexpr int MaxJoinedGroups = 200;

/// The join file module's state. Written only by the functions below.
struct JoinState {
  int16_t joinedGroupCount = 0;  ///< names in joinedGroups
  bool madeFromDefault = false;  ///< ensureJoinFile copied the site's default this run
  ShortString<40> joinedGroups[MaxJoinedGroups + 1];  ///< join-file order, 1-based, 40 characters
};
extern JoinState joinState;

/// The joined groups' names in join-file order, as the scan is handed them.
using JoinedGroups = std::span<const ShortString<40>>;
/// The names backupJoinFile listed (joinedGroups 1..joinedGroupCount).
JoinedGroups joinedGroupList();

/// Where the reading of a group started, as the rewrites of its line need
/// it: the number findLastRead gave, or, for a group found renumbered, 0
/// and the group's highest article.
struct ReadPosition {
  int32_t lastRead = -1;           ///< the articles above it are new; -1 before a lookup
  int32_t renumberedHighest = -1;  ///< a renumbered group's highest article; -1 for none
};

/// The group name of a join-file line: the text before its first space, trimmed.
std::string joinLineGroup(std::string_view line);
/// The number of a join-file line: the text after its first space, trimmed
/// (32-bit; 0 when it is not a number).
int32_t joinLineNumber(std::string_view line);

/// Gives a caller who has no join file a copy of the site's default
/// (siteConfig.defaultJoinPath): creates the home folder and the join file.
/// True when the join file opens now; false when the site has no default or
/// something by the join file's name is there already (a join file that
/// exists but does not open stays the error it is).
bool ensureJoinFile();
/// Opens the join file at start-up; false when it cannot be opened.
bool openJoinFile();
/// The group names the join file has a line for now; none when it does not
/// open.
std::set<std::string> joinedGroupNames();
/// Each group the join file has a line for now with the number of its first
/// such line; none when it does not open.
std::map<std::string, int32_t> joinedGroupNumbers();
/// True when some line's group name equals the name exactly.
bool isJoined(const std::string& name);
/// The group on the line after the group's line (the first line's group for
/// the empty name); empty when none.
std::string nextJoinedGroup(const std::string& group);
/// The group on the line before the group's first line, passing by lines
/// whose name is neither empty nor a plain Usenet name; nothing for the
/// first line, or when the group has no line.
std::optional<std::string> previousJoinedGroup(const std::string& group);
/// The number of the group's first usable line, the last article read
/// there; "not joined to " and exit 1 without one.
int32_t findLastRead(const std::string& group);
/// The position of a group renumbered since the join file's number (its
/// highest article below it): lastRead 0, so the group is read from its
/// start, and the next rewrite puts highestRead in place of a number above
/// highestArticle instead of keeping the larger one.
ReadPosition restartedReadPosition(int32_t highestArticle);
/// Writes highestRead for the group when it is above from.lastRead
/// (atomic, locked); nothing for a name that is not a plain Usenet name.
void updateJoinFile(const std::string& group, const ReadPosition& from, int32_t highestRead);
/// The same rewrite without a word on the screen, for the end of a call that
/// was dropped: nothing is written to the channel.
void saveReadPosition(const std::string& group, const ReadPosition& from, int32_t highestRead);
/// Adds "group number" at the end of the join file (atomic, locked); false,
/// leaving the file as it is, when the group has a line already or its name
/// is not a plain Usenet name.
bool joinGroup(const std::string& group, int32_t number);
/// Removes every line of the group (atomic, locked). The group of the line
/// that followed its first line, where a walk along the file goes on; empty
/// when none did (or the group had no line).
std::string leaveGroup(const std::string& group);
/// Copies the join file to join.bak and fills joinedGroups.
void backupJoinFile();
