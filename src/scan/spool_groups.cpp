// Walking a news spool for its groups. A group's folder holds one file per
// article, named by the article's number; the folders above it (comp, comp\os)
// hold other folders and are groups only when they hold articles too. A
// folder whose name has a "." or a blank in it is passed by, as no group name
// leads to it through the group folder rules; so is one with a control
// character, which no group name holds.
#include "scan/spool_groups.h"

#include <algorithm>
#include <set>

#include "base/string_utils.h"
#include "platform/dir_search.h"
#include "platform/paths.h"

namespace {

std::string insideFolder(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  return last == '\\' || last == ':' ? dir + name : dir + "\\" + name;
}

// A name no group name leads to, or one not fit to be shown, is no group.
bool usableFolderName(const std::string& name) {
  for (unsigned char c : name)
    if (c == '.' || c <= ' ' || c == 127) return false;
  return true;
}

void walk(const std::string& dir, const std::string& group, int depth,
          const std::set<std::string>& skip, std::vector<std::string>& groups) {
  if (!group.empty() && skip.count(hostPath(dir)) == 0 && holdsArticleFile(dir))
    groups.push_back(group);
  if (depth >= MaxSpoolDepth) return;
  for (const std::string& folder : listFolders(dir)) {
    if (!usableFolderName(folder)) continue;
    walk(insideFolder(dir, folder), group.empty() ? folder : group + "." + folder, depth + 1, skip,
         groups);
  }
}

}  // namespace

std::vector<std::string> spoolGroups(const std::string& newsRoot,
                                     const std::vector<std::string>& skipFolders) {
  std::set<std::string> skip;
  for (const std::string& folder : skipFolders) skip.insert(hostPath(folder));
  std::vector<std::string> groups;
  walk(newsRoot, "", 0, skip, groups);
  std::sort(groups.begin(), groups.end());
  return groups;
}

bool holdsArticleFile(const std::string& dosDir) {
  DirSearch search;
  DirEntry entry;
  int64_t size = 0;
  for (bool more = findFirst(search, insideFolder(dosDir, "*.*"), entry); more;
       more = findNext(search, entry)) {
    if (fileNameNumber(entry.name) > 0 && examineEntry(search, entry, size)) return true;
  }
  return false;
}

int32_t highestArticleNumber(const std::string& dosDir) {
  int32_t highest = 0;
  DirSearch search;
  DirEntry entry;
  int64_t size = 0;
  for (bool more = findFirst(search, insideFolder(dosDir, "*.*"), entry); more;
       more = findNext(search, entry)) {
    const int32_t number = fileNameNumber(entry.name);
    if (number > highest && examineEntry(search, entry, size)) highest = number;
  }
  return highest;
}

int32_t articlesAbove(const std::string& dosDir, int32_t number) {
  int32_t count = 0;
  DirSearch search;
  DirEntry entry;
  int64_t size = 0;
  for (bool more = findFirst(search, insideFolder(dosDir, "*.*"), entry); more;
       more = findNext(search, entry))
    if (fileNameNumber(entry.name) > number && examineEntry(search, entry, size)) ++count;
  return count;
}
