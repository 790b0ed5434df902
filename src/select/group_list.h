// The group list of the selection screen's J key: every group of the news
// spool and of the forum-set files, or of the news server when news comes
// from one, and of the join file, a page of lettered
// lines at a time with the joined ones marked, where a letter joins or leaves
// its group.
#pragma once

#include <string>
#include <vector>

/// What the group list changed that the group loop must know.
struct GroupListOutcome {
  bool leftCurrent = false;  ///< the caller left the group being read
  std::string following;     ///< the group that followed it in the join file
};

/// The question a group is joined with.
inline constexpr const char* JoinQuestion = "<a>ll its articles new, or <n>ew ones from now? ";

/// Every group the caller can join or leave, sorted, each once: the folders
/// under the news root that hold articles and the groups of the forum-set
/// files' /dir= lines, or the news server's groups when news comes from
/// one; and the groups of the join file.
std::vector<std::string> listedGroups();

/// Shows the list until the caller goes back (Enter, space or Q); the
/// screen is the caller's to draw again afterwards. currentGroup is the
/// group being read.
GroupListOutcome runGroupList(const std::string& currentGroup);
