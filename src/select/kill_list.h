// The selection screen's K key: the caller's kill file entries, a page of
// lettered lines at a time with each entry's scope (every group, or the
// group of its section) and what it matches; a letter takes its entry out
// after a yes/no.
#pragma once

#include <string>

/// The notice K gives when the kill file holds no entry.
inline constexpr const char* NoKillEntries = "your kill file has no entries";
/// The question a letter asks before its entry is taken out (the letter and
/// this follow "delete entry ").
inline constexpr const char* DeleteQuestion = "? <y>es, any other key keeps it ";

/// Shows the list until the caller goes back (Enter, space or Q); the screen
/// is the caller's to draw again afterwards. currentGroup is the group being
/// read, whose patterns follow a change at once.
void runKillList(const std::string& currentGroup);
