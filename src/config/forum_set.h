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
/// The spool directory of a group.
std::string groupDirectory(const std::string& group);
