// Turning DOS-form path texts into host paths. The DOS names are not
// case-sensitive, so a component that is not found as written is looked for
// among its directory's entries without regard to ASCII case.
#include "platform/paths.h"

#include "base/string_utils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool exists(const std::string& host) {
  struct stat info;
  return ::lstat(host.c_str(), &info) == 0;
}

/// "c:\x" -> "<VANTREL_DRIVE_C>/x" or "/x"; backslashes become slashes and
/// runs of slashes become one.
std::string slashedWithDrive(const std::string& dosPath) {
  std::string text = dosPath;
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) {
    const char letter = asciiUpper(text[0]);
    const std::string variable = std::string("VANTREL_DRIVE_") + letter;
    const char* root = std::getenv(variable.c_str());
    std::string rest = text.substr(2);
    if (root != nullptr && root[0] != '\0') {
      // "c:name" (relative on that drive) still needs a separator after the root.
      const bool needsSlash = !rest.empty() && rest[0] != '\\' && rest[0] != '/';
      text = std::string(root) + (needsSlash ? "/" : "") + rest;
    } else {
      text = rest.empty() ? std::string(".") : rest;
    }
  }
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

/// The entries of dir that equal name without regard to case, in byte order.
std::vector<std::string> caseVariants(const std::string& dir, const std::string& name) {
  std::vector<std::string> found;
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (handle == nullptr) return found;
  while (const dirent* entry = ::readdir(handle)) {
    if (equalsIgnoringCase(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  ::closedir(handle);
  std::sort(found.begin(), found.end());
  return found;
}

/// The entry of dir that equals name without regard to case, the first in
/// byte order when there are several; empty when there is none.
std::string caseVariant(const std::string& dir, const std::string& name) {
  const std::vector<std::string> found = caseVariants(dir, name);
  return found.empty() ? std::string() : found.front();
}

/// Resolves each component of a slashed path in turn; once a component is
/// found in no spelling, the rest is kept as written.
std::string resolveComponents(const std::string& path) {
  std::string result = (path[0] == '/') ? "/" : "";
  std::size_t start = (path[0] == '/') ? 1 : 0;
  bool found = true;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    const std::string dir = result;
    const bool special = name == "." || name == "..";
    if (found && !special && !exists(dir + name)) {
      const std::string variant = caseVariant(dir, name);
      if (variant.empty())
        found = false;
      else
        name = variant;
    }
    result += name;
    if (end < path.size()) result += '/';
    start = end + 1;
  }
  return result;
}

}  // namespace

std::string hostPath(const std::string& dosPath) {
  if (dosPath.empty()) return {};
  const std::string path = slashedWithDrive(dosPath);
  if (path.empty() || exists(path)) return path;
  // A missing file in a folder that exists as written (a kill file not made
  // yet, a backup about to be made) needs only that folder's listing, not a
  // look at every folder above it: each of those exists as written.
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash + 1 < path.size()) {
    const std::string name = path.substr(slash + 1);
    const std::string dir = path.substr(0, slash + 1);
    if (name != "." && name != ".." && exists(dir)) {
      const std::string variant = caseVariant(dir, name);
      return dir + (variant.empty() ? name : variant);
    }
  }
  return resolveComponents(path);
}

std::string hostPathAsWritten(const std::string& dosPath) {
  return dosPath.empty() ? std::string() : slashedWithDrive(dosPath);
}

bool isDirectory(const std::string& dosPath) {
  struct stat info;
  const std::string host = hostPath(dosPath);
  return !host.empty() && ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool nameExists(const std::string& dosPath) { return exists(hostPath(dosPath)); }

std::string hostDirectoryOf(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

std::vector<std::string> caseVariantsIn(const std::string& dosFolder, const std::string& name) {
  const std::string folder = hostPath(dosFolder);
  return caseVariants(folder.empty() ? folder : folder + "/", name);
}
