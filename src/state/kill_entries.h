// The caller's own view of the kill file: its entries listed with the scope
// each has, and one entry taken out while every other byte stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// One "Subject" or "From" line of the kill file, as the list shows it.
struct KillListEntry {
  bool allGroups = false;  ///< before the first "Newsgroups" line: every group
  std::string group;       ///< else the group of the section holding it
  std::string line;        ///< the line as it is read (at most 255 characters)
  int sameBefore = 0;      ///< earlier entries of the same scope and line
  std::size_t start = 0;   ///< where the line starts in the file
  std::size_t length = 0;  ///< its bytes, line end included
};

/// The kill file's entries as the file is now, in file order; none when
/// there is no kill file. A file that cannot be read takes the error report.
std::vector<KillListEntry> killFileEntries();

/// The entries of a kill file's bytes, read as the program reads its own
/// files: lines end in CR LF, CR or LF; a Ctrl-Z ends the text.
std::vector<KillListEntry> killEntriesOf(const std::string& bytes);

/// What taking an entry out came to.
enum class KillRemoval : uint8_t {
  Removed,  ///< the file no longer holds it
  Gone,     ///< the file changed since the list was read and no longer holds it
  Refused,  ///< the lock file is not a plain file: nothing changed (the caller was told)
};

/// Takes the entry's line out of the kill file (through the kill file's
/// locked rewrite), keeping every other byte as it is; the entry is found
/// again in the file as it is under the lock. The group being read gets its
/// patterns again from the changed file.
KillRemoval removeKillEntry(const KillListEntry& entry, const std::string& currentGroup);
