// Forum sets and group directories: the main news directory from the chosen
// forum-set file, a group's spool directory, and the per-group set-up.
#pragma once

#include <string>

extern std::string newsRootDir;     ///< the DEFAULT line's /dir= value
extern std::string newsRootSep;     ///< "\" unless newsRootDir ends in "\"
extern std::string groupDir;        ///< the current group's spool directory
extern std::string groupDirSuffix;  ///< "\", or empty when groupDir ends in ":"

/// Reads newsRootDir and runs the root check; a missing forum-set file or a
/// news directory ending in ":" ends the program with exit code 1.
void openForumSet();
/// The spool directory of a group.
std::string groupDirectory(const std::string& group);
/// The turn's set-up: table reset, directory, header cache, kill patterns.
void setUpGroup();
