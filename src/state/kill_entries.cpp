// The kill file's entries for the caller's list, and taking one out.
//
// The list reads the kill file's bytes, not its lines, so that a removal can
// cut one line out and leave the rest untouched: comments, blank lines, lines
// longer than the 255 characters an entry keeps, line ends of every kind and
// whatever follows a Ctrl-Z. Lines are split as the reader splits them, so an
// entry listed is an entry the program applies.
#include "state/kill_entries.h"

#include <cerrno>

#include "config/site_config.h"
#include "platform/fatal.h"
#include "platform/text_file.h"
#include "state/kill_file.h"

namespace {

constexpr char CtrlZ = '\x1a';

bool endsText(char c) { return c == '\r' || c == '\n' || c == CtrlZ; }

/// The kill file's bytes now; empty when there is none.
std::string currentKillBytes() {
  std::string bytes;
  if (readFileBytes(siteConfig.killPath, bytes, SIZE_MAX)) return bytes;
  if (errno != ENOENT) ioFailure(errno, "opening", siteConfig.killPath);
  return std::string();
}

bool sameEntry(const KillListEntry& a, const KillListEntry& b) {
  return a.allGroups == b.allGroups && a.group == b.group && a.line == b.line &&
         a.sameBefore == b.sameBefore;
}

}  // namespace

std::vector<KillListEntry> killEntriesOf(const std::string& bytes) {
  std::vector<KillListEntry> entries;
  bool allGroups = true;
  std::string section;
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] != CtrlZ) {
    std::size_t end = at;
    while (end < bytes.size() && !endsText(bytes[end])) ++end;
    std::size_t next = end;
    if (next < bytes.size() && bytes[next] == '\r') ++next;
    if (next < bytes.size() && bytes[next] == '\n' && (next == end || bytes[end] == '\r')) ++next;
    const std::string line = bytes.substr(at, std::min(end - at, MaxTextLine));
    const std::string field = killLineField(line);
    if (field == "Newsgroups") {
      allGroups = false;
      section = killLineValue(line);
    } else if (field == "Subject" || field == "From") {
      KillListEntry entry{allGroups, allGroups ? std::string() : section, line, 0, at, next - at};
      for (const KillListEntry& before : entries)
        if (before.allGroups == entry.allGroups && before.group == entry.group &&
            before.line == entry.line)
          ++entry.sameBefore;
      entries.push_back(entry);
    }
    at = next;
  }
  return entries;
}

std::vector<KillListEntry> killFileEntries() { return killEntriesOf(currentKillBytes()); }

KillRemoval removeKillEntry(const KillListEntry& entry, const std::string& currentGroup) {
  bool found = false;
  const bool locked = rewriteKillFileLocked([&] {
    std::string bytes = currentKillBytes();
    for (const KillListEntry& now : killEntriesOf(bytes)) {
      if (!sameEntry(now, entry)) continue;
      bytes.erase(now.start, now.length);
      atomicRewriteBytes(siteConfig.killPath, bytes);
      found = true;
      break;
    }
  });
  if (!locked) return KillRemoval::Refused;
  if (!found) return KillRemoval::Gone;
  reloadGroupKillPatterns(currentGroup);
  return KillRemoval::Removed;
}
