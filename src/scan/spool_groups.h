// The groups a news spool holds, found by walking it: every folder under the
// news root that holds an article file, named by its path, and the highest
// article number in a group's folder. Used by the group list, where callers
// join groups they have not joined yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The most folder levels below the news root that are walked.
constexpr int MaxSpoolDepth = 16;

/// The names of the folders under newsRoot (DOS form) that hold at least one
/// article file, each its path below the root with "." between the parts
/// (the folder comp\os\ms-windows\misc is comp.os.ms-windows.misc, and
/// comp\os\ms-windo\programm is comp.os.ms-windo.programm; the group folder
/// rules find both again), sorted, without the folders listed in
/// `skipFolders` (DOS form, compared as host paths).
std::vector<std::string> spoolGroups(const std::string& newsRoot,
                                     const std::vector<std::string>& skipFolders);

/// True when the folder holds a regular file named by a decimal article number.
bool holdsArticleFile(const std::string& dosDir);

/// The highest article number among the folder's files; 0 when it holds none
/// (or cannot be read).
int32_t highestArticleNumber(const std::string& dosDir);

/// How many article files of the folder are numbered above `number`; 0 when
/// it holds none (or cannot be read).
int32_t articlesAbove(const std::string& dosDir, int32_t number);
