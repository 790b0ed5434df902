// Forum sets and group directories: the main news directory from the chosen
// forum-set file and a group's spool directory. Read-only after start-up.
#pragma once

#include <string>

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
