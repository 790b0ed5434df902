// The group list. Its groups are the spool's and the forum set's, or, when
// news comes from a server, the server's (one LIST ACTIVE on the run's
// connection); the join file's groups are listed either way; a name that is
// not a plain Usenet name is never listed. Row 1 names the list, the groups
// of the page stand on rows 3 on, each as its letter, a "*" when joined and
// its name; the status row says how many groups follow on later pages. A
// letter of a group that is not joined asks the join question on the prompt
// row: "a" adds it at number 0, "n" at the highest article number it holds
// now (its folder's, or the news server's), any other key joins nothing. A
// letter of a joined group leaves it. Each line ends with how many articles
// are new for the caller: on the spool the article files above the join
// number (all of them for a group not joined), counted for the page shown
// only; from a news server the LIST ACTIVE numbers above it. The groups a
// server keeps for itself (control, control.*, junk, to.*) are never listed. Every change is
// written at once through the join file's locked rewrite, and the marks are read from the join file
// again after it, so that a change another session made meanwhile shows too.
// "?" shows the list's help page.
#include "select/group_list.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/build_profile.h"
#include "base/group_name.h"
#include "config/forum_set.h"
#include "config/site_config.h"
#include "scan/news_source.h"
#include "scan/spool_groups.h"
#include "select/lettered_list.h"
#include "state/join_file.h"
#include "terminal/help_page.h"
#include "terminal/key_codes.h"
#include "terminal/terminal.h"

namespace {

constexpr int MarkColumn = 3;
constexpr int NameColumn = 5;
constexpr std::size_t NameWidth = 64;
constexpr int CountColumn = 70;
constexpr std::size_t CountWidth = 10;

// The list's help page: every key of the list and of the join question.
constexpr HelpRow GroupListHelpRows[] = {
    {4, "letter - join that group, or leave it when joined (*)"},
    {5, "<   - go back a page"},
    {6, ">   - go forward a page"},
    {7, "Enter,space,Q - leave the list"},
    {9, "joining asks: a - all its articles new, n - only the ones from now on"},
    {10, "N new - the articles not read yet in that group"},
    {20, "?   - help"},
};

/// The group list's working record.
struct GroupListState {
  std::vector<std::string> groups;             ///< every listed group, sorted
  std::set<std::string> joined;                ///< the groups the join file has a line for now
  std::map<std::string, int32_t> joinNumbers;  ///< each joined group's number in the join file
  std::map<std::string, ActiveEntry>
      ranges;                ///< the news server's numbers per group; empty on a spool
  LetteredPage page;         ///< the page shown
  GroupListOutcome outcome;  ///< what the caller changed
};

void readJoinFileAgain(GroupListState& state) {
  state.joinNumbers = joinedGroupNumbers();
  state.joined.clear();
  for (const auto& [group, number] : state.joinNumbers) state.joined.insert(group);
}

// How many of the group's articles are new for the caller; -1 when the news
// server did not list the group.
int64_t newArticles(const GroupListState& state, const std::string& group) {
  const auto joined = state.joinNumbers.find(group);
  const int64_t number = joined == state.joinNumbers.end() ? 0 : joined->second;
  if (!newsFromServer())
    return articlesAbove(groupDirectory(group).dir, static_cast<int32_t>(number));
  const auto range = state.ranges.find(group);
  if (range == state.ranges.end()) return -1;
  const ActiveEntry& entry = range->second;
  return std::max<int64_t>(0, entry.high - std::max(number, entry.low - 1));
}

void drawGroupLine(const GroupListState& state, int index) {
  const int row = letteredRow(state.page, index);
  const std::string& group = state.groups[static_cast<std::size_t>(index)];
  const bool joined = state.joined.count(group) != 0;
  termClearAt(1, row);
  if (joined) termHighlight();
  termWriteAt(1, row, std::string(1, letterOf(state.page, index)));
  termWriteAt(MarkColumn, row, joined ? "*" : " ");
  termGotoXY(NameColumn, row);
  termWriteContent(group, NameWidth);
  const int64_t count = newArticles(state, group);
  if (count >= 0) {
    const std::string text = std::to_string(count) + " new";
    termGotoXY(CountColumn + static_cast<int>(CountWidth - std::min(CountWidth, text.size())), row);
    termWrite(text);
  }
  termNormal();
  termGotoXY(1, termLayout().rows);
}

void drawGroupPage(GroupListState& state) {
  const int count = static_cast<int>(state.groups.size());
  drawLetteredPage(
      state.page, count, "Groups to join or leave: " + std::to_string(count) + " (* joined)",
      [&](int index) { drawGroupLine(state, index); },
      "letter=join/leave  <>=page  Enter=back  ?=help   ", "groups");
}

void turnPage(GroupListState& state, int direction) {
  if (turnLetteredPage(state.page, static_cast<int>(state.groups.size()), direction))
    drawGroupPage(state);
}

// The join question; the number the group starts at, or -1 for no answer.
int32_t askJoinNumber(const std::string& group) {
  termClearAt(1, termLayout().promptRow);
  termWrite("join ");
  termWriteContent(group, 20);
  termWrite(": ", JoinQuestion);
  const uint8_t key = termReadKeyPress();
  termClearAt(1, termLayout().promptRow);
  if (key == 'a') return 0;
  if (key == 'n') return groupHighestNumber(group);
  return -1;
}

void toggleGroup(GroupListState& state, int index, const std::string& currentGroup) {
  const std::string& group = state.groups[static_cast<std::size_t>(index)];
  if (joinedGroupNames().count(group) != 0) {
    const std::string following = leaveGroup(group);
    if (group == currentGroup && !state.outcome.leftCurrent) {
      state.outcome.leftCurrent = true;
      state.outcome.following = following;
    }
  } else {
    const int32_t number = askJoinNumber(group);
    if (number >= 0) joinGroup(group, number);
  }
  readJoinFileAgain(state);
  drawGroupPage(state);
}

/// Adds the spool's groups to the forum set's: the folders under the news
/// root that hold articles, other than the forum set's own folders.
void appendSpoolGroups(std::vector<std::string>& groups) {
  // Without a main news directory, group folders lie under the current
  // directory, which is not walked.
  if (newsRoot.newsRootDir.empty()) return;
  std::vector<std::string> ownFolders;
  for (const std::string& group : groups) ownFolders.push_back(groupDirectory(group).dir);
  for (const std::string& group : spoolGroups(newsRoot.newsRootDir, ownFolders))
    groups.push_back(group);
}

// The list made of the groups the site carries: carried, and the join file's.
std::vector<std::string> listedGroupsOf(std::vector<std::string> groups) {
  // A joined group stays on the list to be left, whether or not it is still there.
  for (const std::string& group : joinedGroupNames()) groups.push_back(group);
  // Only plain Usenet names are listed: a folder, a forum-set line, a
  // server's LIST or a join line may hold any text ("..", "-oQ/tmp", "C:x"),
  // and a name on the list is joined, asked for and read as a folder.
  // A server's own groups (control, junk, to.*) hold nothing a caller reads.
  std::erase_if(groups, [](const std::string& group) {
    return !isPlainGroupName(group) || isServerOwnGroup(group);
  });
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

}  // namespace

std::vector<std::string> listedGroups() {
  // The server's groups are the ones that can be read; the spool and the
  // forum set's folders are not.
  if (newsFromServer()) return listedGroupsOf(serverGroups());
  std::vector<std::string> groups = forumSetGroups();
  appendSpoolGroups(groups);
  return listedGroupsOf(groups);
}

GroupListOutcome runGroupList(const std::string& currentGroup) {
  GroupListState state;
  if (newsFromServer()) {
    // One LIST ACTIVE gives both the names and the numbers counted from.
    std::vector<std::string> carried;
    for (ActiveEntry& entry : serverActiveEntries()) {
      carried.push_back(entry.group);
      state.ranges.emplace(entry.group, std::move(entry));
    }
    state.groups = listedGroupsOf(carried);
  } else {
    state.groups = listedGroups();
  }
  readJoinFileAgain(state);
  drawGroupPage(state);
  for (;;) {
    const uint8_t key = termReadKey();
    if (const int index = letteredIndex(state.page, key); index >= 0)
      toggleGroup(state, index, currentGroup);
    else if (key == '>')
      turnPage(state, 1);
    else if (key == '<')
      turnPage(state, -1);
    else if (key == '?') {
      showHelpPage(GroupListHelpRows, siteConfig.organization);
      drawGroupPage(state);
    } else if (key == KeyEnter || key == ' ' || key == 'Q')
      return state.outcome;
  }
}
