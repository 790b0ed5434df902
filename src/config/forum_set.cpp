// Forum sets and group directories.
//
// A forum-set file (waffleDir + "\system\" + the set's name) is a text file.
// Two kinds of its lines matter here, both recognised after leading blanks:
//   DEFAULT ... /dir=c:/news      the main news directory ("DEFAULT" must
//                                 begin the text, case as written)
//   comp.misc ... /dir=d:/misc    a group's own spool directory (the text
//                                 begins with the group's name)
// The directory is everything after the first "/dir=", blanks removed at
// both ends. Every other line is ignored; only the first line that
// qualifies counts. Group lines are always looked up in the "usenet" set.
//
// A group without a line of its own lies in the folder built from its name:
// each dot-part cut to 8 characters (comp\os\ms-windo\misc), as a DOS site
// keeps it; when that folder does not exist, in the one named by the whole
// dot-parts (comp\os\ms-windows\misc), as INN and leafnode keep it.
#include "config/forum_set.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "terminal/terminal.h"

NewsRoot newsRoot;

namespace {

constexpr const char DirMarker[] = "/dir=";
/// Characters kept of each dotted part of a group name in a directory name.
constexpr std::size_t DirPartLength = 8;

std::string forumSetPath(const std::string& name) {
  return cutText(siteConfig.waffleDir + "\\system\\" + name);
}

// The text after the first "/dir=" of a line, blanks removed at both ends;
// false when the line holds no "/dir=".
bool dirValue(const std::string& line, std::string& value) {
  const std::size_t marker = line.find(DirMarker);
  if (marker == std::string::npos) return false;
  value = trimBoth(line.substr(marker + sizeof(DirMarker) - 1));
  return true;
}

// The first line whose text after leading blanks begins with `start` and
// that holds "/dir=" gives the directory; false when none does.
bool findDirLine(const std::vector<std::string>& lines, const std::string& start,
                 std::string& value) {
  for (const std::string& line : lines) {
    if (trimLeft(line).compare(0, start.size(), start) != 0) continue;
    if (dirValue(line, value)) return true;
  }
  return false;
}

// The lines of the forum-set file at path; false when it cannot be opened.
bool readSetLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  TextReader reader;
  if (!openText(reader, path)) return false;
  lines = readAllTextLines(reader);
  closeText(reader);
  return true;
}

// The "usenet" set's lines, read at the first use: every group's lookup and
// (when it is the chosen set) the main news directory come from one reading.
bool usenetSetLines() {
  const std::string path = forumSetPath("usenet");
  if (newsRoot.usenetLinesOf != path) {
    newsRoot.usenetOpened = readSetLines(path, newsRoot.usenetLines);
    newsRoot.usenetLinesOf = path;
  }
  return newsRoot.usenetOpened;
}

// The directory built from the name: each dotted part cut to partLength
// characters, the parts joined with "\" under the news root.
std::string directoryFromName(const std::string& group, std::size_t partLength) {
  std::string dir = newsRoot.newsRootDir + newsRoot.newsRootSep;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = group.find('.', start);
    const std::string part = group.substr(start, dot == std::string::npos ? dot : dot - start);
    dir += part.substr(0, partLength);
    if (dot == std::string::npos) break;
    dir += "\\";
    start = dot + 1;
  }
  return cutText(dir);
}

}  // namespace

void openForumSet() {
  newsRoot.newsRootDir.clear();
  newsRoot.newsRootSep.clear();
  const std::string path = forumSetPath(sessionOptions.forumSetName);
  std::vector<std::string> ownLines;
  const bool usenet = path == forumSetPath("usenet");
  if (!(usenet ? usenetSetLines() : readSetLines(path, ownLines)))
    termFailNotice(ExitFailure, "could not open forum set file ", path);
  std::string value;
  if (findDirLine(usenet ? newsRoot.usenetLines : ownLines, "DEFAULT", value))
    newsRoot.newsRootDir = stripQuotes(slashesToBackslashes(value));

  if (newsRoot.newsRootDir.empty()) {
    // Group directories built from names are then relative to the current directory.
    termWarn({"could not find main news directory"});
  } else if (newsRoot.newsRootDir.back() == ':') {
    newsRoot.newsRootDir = cutText(newsRoot.newsRootDir + "\\");
    termWarn({"invalid main news dir - cannot end in \":\""});
    termFailNotice(ExitFailure, "rewritten as ", newsRoot.newsRootDir, " for Waffle compatability");
  } else if (newsRoot.newsRootDir.back() != '\\') {
    newsRoot.newsRootSep = "\\";
  }
}

std::vector<std::string> forumSetGroups() {
  std::vector<std::string> groups;
  for (const std::string& set : {sessionOptions.forumSetName, std::string("usenet")}) {
    TextReader reader;
    if (!openText(reader, forumSetPath(set))) continue;
    while (!atEndOfText(reader)) {
      const std::string line = trimLeft(readTextLine(reader));
      std::string value;
      if (line.compare(0, 7, "DEFAULT") == 0 || !dirValue(line, value)) continue;
      const std::string name = line.substr(0, line.find_first_of(" \t"));
      if (name.empty() || name.find(DirMarker) != std::string::npos) continue;
      if (std::find(groups.begin(), groups.end(), name) == groups.end()) groups.push_back(name);
    }
  }
  return groups;
}

GroupFolder groupDirectory(const std::string& group) {
  GroupFolder folder;
  if (usenetSetLines()) findDirLine(newsRoot.usenetLines, group, folder.dir);
  const bool ownLine = !folder.dir.empty();
  if (!ownLine) folder.dir = directoryFromName(group, DirPartLength);
  folder.dir = stripQuotes(slashesToBackslashes(folder.dir));
  folder.lookedFor = folder.dir;
  folder.exists = isDirectory(folder.dir);
  if (ownLine) return folder;
  const std::string whole =
      stripQuotes(slashesToBackslashes(directoryFromName(group, std::string::npos)));
  if (folder.exists || whole == folder.dir) return folder;
  folder.lookedFor += " or " + whole;
  if (isDirectory(whole)) {
    folder.dir = whole;
    folder.exists = true;
  }
  return folder;
}
