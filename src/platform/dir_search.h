// Directory search as DOS "find first / find next" gave it: the regular files
// of one directory matching "*.*" or "base.*", in the directory's own order,
// with a stat only for the entries a caller actually examines; and the
// folders of a directory, for walking a news spool.
#pragma once

#include <dirent.h>
#include <cstdint>
#include <string>
#include <vector>

struct DirEntry {
  std::string name;        ///< at most 12 characters
  unsigned char type = 0;  ///< d_type from the directory
};

struct DirSearch {
  DIR* dir = nullptr;
  std::string hostDir;     ///< host path of the directory
  std::string prefix;      ///< "base." for a "base.*" pattern, empty for "*.*"
  bool exactName = false;  ///< the pattern has no "*": prefix is the whole name
  DirSearch() = default;
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;
  ~DirSearch();
};

/// Starts a search for a DOS-form pattern ("c:\news\comp\misc\*.*",
/// "c:\spool\outbox\host.*"); false when the directory cannot be read or
/// holds no matching entry.
bool findFirst(DirSearch& search, const std::string& dosPattern, DirEntry& entry);
/// The next matching entry; false when none is left.
bool findNext(DirSearch& search, DirEntry& entry);
/// Ends the search and releases the directory; safe to repeat.
void closeSearch(DirSearch& search);

/// For an entry about to be examined: true when it is a regular file (a
/// symbolic link to one counts), with its size; false when it is not, or has
/// vanished since the listing.
bool examineEntry(const DirSearch& search, const DirEntry& entry, int64_t& size);

/// The folders in a DOS-form directory ("c:\news"), in the directory's own
/// order, names of any length; not a symbolic link to one (a walk over them
/// never loops), nor a name beginning with ".". Empty when it cannot be read.
std::vector<std::string> listFolders(const std::string& dosDir);
