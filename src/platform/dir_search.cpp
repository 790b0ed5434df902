// Directory search by a DOS pattern over readdir. The listing itself makes
// no system call per entry; the type of an entry that the directory does not
// give, and the size, are looked up only by examineEntry.
#include "platform/dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>

#include "base/string_utils.h"
#include "platform/paths.h"

namespace {

/// Names of more than 12 characters cannot be DOS names.
constexpr std::size_t MaxDosName = 12;

/// DT_LNK and DT_UNKNOWN may name a regular file; examineEntry decides.
bool mayBeRegular(unsigned char type) {
  return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
}

/// True when the entry is listed; its name's length is then in length.
bool listed(const DirSearch& search, const dirent& entry, std::size_t& length) {
  if (entry.d_name[0] == '.' || !mayBeRegular(entry.d_type)) return false;
  // A name is looked at no further than a DOS name can reach.
  length = ::strnlen(entry.d_name, MaxDosName + 1);
  if (length > MaxDosName) return false;
  const std::size_t wanted = search.prefix.size();
  if (length < wanted || (search.exactName && length != wanted)) return false;
  return equalsIgnoringCase(std::string_view(entry.d_name, wanted), search.prefix);
}

/// Splits "dir\pattern" and sets the search's prefix from the pattern:
/// "*.*" and "*" take every name, "base.*" (or "base*") the names that begin
/// with the text before the star, a name without a star only that name.
std::string directoryAndPattern(DirSearch& search, const std::string& dosPattern) {
  const std::size_t cut = dosPattern.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? "" : dosPattern.substr(0, cut + 1);
  const std::string pattern = cut == std::string::npos ? dosPattern : dosPattern.substr(cut + 1);
  // "c:\news\" names the directory "c:\news"; "\" and "c:\" stay roots.
  const bool root = dir.size() == 1 || dir[dir.size() - 2] == ':';
  if (!root && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (dir.empty()) dir = ".";
  search.exactName = pattern.find('*') == std::string::npos;
  if (pattern == "*.*" || pattern == "*")
    search.prefix.clear();
  else if (!search.exactName)
    search.prefix = pattern.substr(0, pattern.find('*'));
  else
    search.prefix = pattern;
  return dir;
}

}  // namespace

DirSearch::~DirSearch() { closeSearch(*this); }

bool findFirst(DirSearch& search, const std::string& dosPattern, DirEntry& entry) {
  closeSearch(search);
  search.hostDir = hostPath(directoryAndPattern(search, dosPattern));
  search.dir = ::opendir(search.hostDir.c_str());
  if (search.dir == nullptr) return false;
  return findNext(search, entry);
}

bool findNext(DirSearch& search, DirEntry& entry) {
  if (search.dir == nullptr) return false;
  std::size_t length = 0;
  while (const dirent* found = ::readdir(search.dir)) {
    if (!listed(search, *found, length)) continue;
    entry.name.assign(found->d_name, length);
    entry.type = found->d_type;
    return true;
  }
  if (!search.keepOpen) closeSearch(search);
  return false;
}

int searchDirFd(const DirSearch& search) {
  return search.dir != nullptr ? ::dirfd(search.dir) : -1;
}

void closeSearch(DirSearch& search) {
  if (search.dir != nullptr) ::closedir(search.dir);
  search.dir = nullptr;
}

bool examineEntry(const DirSearch& search, const DirEntry& entry, int64_t& size) {
  struct stat info;
  // While the listing is open the name is looked up in it directly, not
  // along the whole path again.
  const int looked = search.dir != nullptr
                         ? ::fstatat(::dirfd(search.dir), entry.name.c_str(), &info, 0)
                         : ::stat((search.hostDir + "/" + entry.name).c_str(), &info);
  if (looked != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  size = static_cast<int64_t>(info.st_size);
  return true;
}

std::vector<std::string> listFolders(const std::string& dosDir) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(hostPath(dosDir).c_str());
  if (dir == nullptr) return names;
  while (const dirent* found = ::readdir(dir)) {
    if (found->d_name[0] == '.') continue;
    bool folder = found->d_type == DT_DIR;
    if (found->d_type == DT_UNKNOWN) {
      struct stat info;
      folder = ::fstatat(::dirfd(dir), found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(info.st_mode);
    }
    if (folder) names.push_back(found->d_name);
  }
  ::closedir(dir);
  return names;
}
