// The kill list. Row 1 names it, the entries of the page stand on rows 3 on,
// each as its letter, its scope ("all groups" or the section's group) and
// its line as the file holds it ("Subject: ..." matches that subject,
// "From: ..." that piece of the From: header); the status row says how many
// follow on later pages. The entries are read from the kill file again after
// every change, so that a change another session made meanwhile shows too;
// the entry itself is taken out by the kill file's locked rewrite.
#include "select/kill_list.h"

#include <cstdint>
#include <vector>

#include "base/build_profile.h"
#include "config/site_config.h"
#include "select/lettered_list.h"
#include "state/kill_entries.h"
#include "terminal/help_page.h"
#include "terminal/key_codes.h"
#include "terminal/terminal.h"

namespace {

constexpr int ScopeColumn = 4;
constexpr int ScopeWidth = 24;
constexpr int LineColumn = 29;
constexpr int LineWidth = 50;

constexpr HelpRow KillListHelpRows[] = {
    {4, "letter - delete that entry (asks first)"},
    {5, "<   - go back a page"},
    {6, ">   - go forward a page"},
    {7, "Enter,space,Q - back to the articles"},
    {9, "Subject: entries hide that subject, From: entries any author holding that text"},
    {10, "all groups: the entry counts in every group; else in the group named"},
    {20, "?   - help"},
};

/// The kill list's working record.
struct KillListState {
  std::vector<KillListEntry> entries;  ///< the kill file's entries, in file order
  LetteredPage page;                   ///< the page shown
};

void drawEntryLine(const KillListState& state, int index) {
  const int row = letteredRow(state.page, index);
  const KillListEntry& entry = state.entries[static_cast<std::size_t>(index)];
  termClearAt(1, row);
  termWriteAt(1, row, std::string(1, letterOf(state.page, index)));
  termGotoXY(ScopeColumn, row);
  // A group name and a line come from the file: shown as content text.
  if (entry.allGroups)
    termWrite("all groups");
  else
    termWriteContent(entry.group, ScopeWidth);
  termGotoXY(LineColumn, row);
  termWriteContent(entry.line, LineWidth);
}

void drawKillPage(KillListState& state) {
  const int count = static_cast<int>(state.entries.size());
  drawLetteredPage(
      state.page, count,
      "Your kill file: " + std::to_string(count) + (count == 1 ? " entry" : " entries"),
      [&](int index) { drawEntryLine(state, index); },
      "letter=delete  <>=page  Enter=back  ?=help   ", "entries");
  if (count == 0) {
    termWriteAt(1, letteredRow(state.page, 0), "(no entries left)");
    termGotoXY(1, termLayout().rows);
  }
}

void turnPage(KillListState& state, int direction) {
  if (turnLetteredPage(state.page, static_cast<int>(state.entries.size()), direction))
    drawKillPage(state);
}

void deleteEntry(KillListState& state, int index, uint8_t letter, const std::string& currentGroup) {
  termClearAt(1, termLayout().promptRow);
  termWrite("delete entry ", std::string(1, static_cast<char>(letter)), DeleteQuestion);
  const uint8_t key = termReadKeyPress();
  termClearAt(1, termLayout().promptRow);
  if (key == 'y' || key == 'Y') {
    const KillRemoval outcome =
        removeKillEntry(state.entries[static_cast<std::size_t>(index)], currentGroup);
    if (outcome == KillRemoval::Gone)
      termHoldNotice("the kill file changed meanwhile - nothing deleted");
  }
  state.entries = killFileEntries();
  drawKillPage(state);
}

}  // namespace

void runKillList(const std::string& currentGroup) {
  KillListState state;
  state.entries = killFileEntries();
  if (state.entries.empty()) {
    termHoldNotice(NoKillEntries);
    return;
  }
  drawKillPage(state);
  for (;;) {
    const uint8_t key = termReadKey();
    if (const int index = letteredIndex(state.page, key); index >= 0)
      deleteEntry(state, index, key, currentGroup);
    else if (key == '>')
      turnPage(state, 1);
    else if (key == '<')
      turnPage(state, -1);
    else if (key == '?') {
      showHelpPage(KillListHelpRows, siteConfig.organization);
      drawKillPage(state);
    } else if (key == KeyEnter || key == ' ' || key == 'Q')
      return;
  }
}
