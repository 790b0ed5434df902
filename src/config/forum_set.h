// Forum sets and group directories: the main news directory from the chosen
// forum-set file and a group's spool directory. Read-only after start-up.
#pragma once

#include <string>
#include <vector>

/// The main news directory, set by openForumSet.
struct NewsRoot {
  std::string newsRootDir;  ///< the DEFAULT line's /dir= value
  std::string newsRootSep;  ///< "\" unless newsRootDir ends in "\"
};
extern NewsRoot newsRoot;

/// Reads newsRootDir and runs the root check; a missing forum-set file or a
/// news directory ending in ":" ends the program with exit code 1.
void openForumSet();
/// A group's spool directory as groupDirectory finds it.
struct GroupFolder {
  std::string dir;        ///< the directory to scan
  bool exists = false;    ///< it names a directory
  std::string lookedFor;  ///< every folder looked for, joined by " or "
};

/// The spool directory of a group: its own line in the "usenet" set, else
/// the folder built from its name with each dot-part cut to 8 characters,
/// else (when that does not exist) the one with the whole dot-parts.
GroupFolder groupDirectory(const std::string& group);
/// The groups that /dir= lines of the chosen forum set and of "usenet" name
/// (the first word of each such line but the DEFAULT one), each once, in the
/// order of the files. Files that cannot be opened name none.
std::vector<std::string> forumSetGroups();
