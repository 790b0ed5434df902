// A group's name becomes a folder below the news root (its dots turned into
// folder separators), a word of a command to the news server and a field of
// the join file. Only plain names are taken, so that no name from outside
// can climb out of the news root, pass for an option or name a drive.
#include "base/group_name.h"

namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '_';
}

}  // namespace

bool isPlainGroupName(std::string_view name) {
  if (name.empty()) return false;
  bool partStart = true;
  for (char c : name) {
    if (c == '.') {
      if (partStart) return false;  // an empty part: a leading, doubled or ".." dot
      partStart = true;
      continue;
    }
    if (!isNameCharacter(c) || (partStart && c == '-')) return false;
    partStart = false;
  }
  return !partStart;  // a trailing dot ends in an empty part
}

bool isServerOwnGroup(std::string_view name) {
  return name == "control" || name == "junk" || name.starts_with("control.") ||
         name.starts_with("to.");
}
