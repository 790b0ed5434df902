// The join file: the user's groups in reading order, each with the number of
// the last article read; walked by the group loop, rewritten when the user
// has read further, backed up at every start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The current group's number from the join file; -1 while being looked up.
extern int32_t lastRead;

/// The group name of a join-file line: the text before its first space, trimmed.
std::string joinLineGroup(std::string_view line);
/// The number of a join-file line: the text after its first space, trimmed
/// (32-bit; 0 when it is not a number).
int32_t joinLineNumber(std::string_view line);

/// Opens the join file at start-up; false when it cannot be opened.
bool openJoinFile();
/// True when some line's group name equals the name exactly.
bool isJoined(const std::string& name);
/// The group on the line after currentGroup's line; empty when none.
std::string nextJoinedGroup();
/// Sets lastRead for currentGroup; "not joined to " and exit 1 without a line.
void findLastRead();
/// Writes highestRead for currentGroup when it is above lastRead (atomic, locked).
void updateJoinFile();
/// Copies the join file to join.bak and fills joinedGroups.
void backupJoinFile();
/// All lines of the join file as they are now (the previous-group search).
void readJoinLines(std::string* lines, int& lineCount, int maxLines);
