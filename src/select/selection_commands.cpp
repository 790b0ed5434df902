// The selection screen's key loop: letters toggle lines, "*" and "-" select
// runs of lines, "<" and ">" page, Z browses a page, W writes the selected
// articles to a file, G and P jump to another group, N, X and Q leave, J
// opens the group list, K the kill list, / searches the rows and L shows an
// article by its Message-ID; the help page; and the reading loop that hands the
// selected rows to the pager, back and forth as the pager asks.
#include "select/selection_commands.h"

#include <vector>

#include "base/group_name.h"
#include "base/short_string.h"
#include "config/forum_set.h"
#include "config/site_config.h"
#include "platform/text_file.h"
#include "reader/article_file.h"
#include "reader/pager.h"
#include "reader/poster.h"
#include "scan/article_table.h"
#include "scan/news_source.h"
#include "select/group_list.h"
#include "select/kill_list.h"
#include "select/row_search.h"
#include "state/join_file.h"
#include "terminal/help_page.h"
#include "terminal/key_codes.h"
#include "terminal/terminal.h"

namespace {

// The help page: every key of the screen, on every row from 4 to 21 (some
// rows name two keys).
constexpr HelpRow PostingRow = {18, "F   - post a new article to this group"};
constexpr HelpRow HelpRows[] = {
    {4, "letter - toggle whether or not to read that article"},
    {5, "c-f - highlight c through and including f"},
    {6, "g*  - highlight g and all with same subject"},
    {7, "N   - go to next group (but browse first)"},
    {8, "X   - like N, but mark _all_ articles as read after"},
    {9, "P,G - go to previous group, or to a joined group by its name"},
    {10, "J   - join or leave groups"},
    {11, "@   - reverse all selections on this page"},
    {12, "/   - search subjects and authors from the next page on"},
    {13, "L   - show an article by its Message-ID"},
    {14, "<,> - go back a page, go forward a page"},
    {15, "Q   - quit: leave at once, the selections not read"},
    {16, "Z   - browse articles on this page (not marked as read)"},
    {17, "W   - write selected articles (this or all pages)"},
    PostingRow,
    {19, "K   - your kill file: list entries, delete one"},
    {20, "?   - help"},
    {21, "space,Enter - next page; after the last, read the selected"},
};

// The table row of the line that a page letter names.
int letterIndex(const SelectionState& state, uint8_t letter) {
  return state.topIndex + (letter - 'a');
}

void toggleLine(SelectionState& state, int index) {
  setSelected(index, !articleTable.selected[index]);
  drawArticleLine(state, index);
}

// Selects a row that is not selected yet, drawing it when it is on the page.
void selectRow(SelectionState& state, int index) {
  if (articleTable.selected[index]) return;
  setSelected(index, true);
  if (index <= state.bottomIndex) drawArticleLine(state, index);
}

void previousPage(SelectionState& state) {
  int count = articleTable.count;
  if (state.topIndex == 1)
    state.topIndex = static_cast<int16_t>(count - (count - 1) % termLayout().pageSize);
  else
    state.topIndex = static_cast<int16_t>(state.topIndex - termLayout().pageSize);
  drawSelectionPage(state);
}

void nextPage(SelectionState& state) {
  if (state.bottomIndex == articleTable.count)
    state.topIndex = 1;
  else
    state.topIndex = static_cast<int16_t>(state.topIndex + termLayout().pageSize);
  drawSelectionPage(state);
}

// "*": the line of the key before and every following row with the very same
// subject, stopping at the first that differs; rows past the page too.
void selectSameSubject(SelectionState& state) {
  int i = letterIndex(state, static_cast<uint8_t>(state.previousKey));
  std::string subject = articleTable.subject[i].str();
  for (; i <= articleTable.count && articleTable.subject[i].view() == subject; ++i)
    selectRow(state, i);
}

// "-": asks for the last letter of a range that starts at the key before.
void selectRange(SelectionState& state) {
  uint8_t firstLetter = static_cast<uint8_t>(state.previousKey);
  termClearAt(1, termLayout().promptRow);
  termWrite(std::string(1, state.previousKey), "-");
  uint8_t key = termReadKey();
  if (isPageLetter(state, key) && key >= firstLetter) {
    for (int i = letterIndex(state, firstLetter); i <= letterIndex(state, key); ++i)
      selectRow(state, i);
  }
  termClearAt(1, termLayout().promptRow);
}

void quitReading(SelectionState& state) {
  clearSelections(1, articleTable.count);
  state.jumpTarget.clear();
  state.jump = true;
  state.groupDone = true;
}

// "Z": shows this page's selected rows without counting them as read, then
// clears the page's selection.
void browsePage(SelectionState& state) {
  if (!readSelectedArticles(state.topIndex, state.bottomIndex, false)) {
    quitReading(state);
    return;
  }
  clearSelections(state.topIndex, state.bottomIndex);
  drawSelectionPage(state);
}

/// Whether a row's article can be shown: a spool file that expiry removed
/// after the scan cannot, nor an article the server no longer gives.
ArticleFetch articleReady(int index) {
  if (newsFromServer()) return fetchRowArticle(index);
  TextReader article;
  return openText(article, articlePath(index)) ? ArticleFetch::Here : ArticleFetch::Gone;
}

// "W": the selected rows of this page, or of every page when W is pressed
// again, appended in table order to a file named as the pager's w names it,
// each article whole as it is stored. The rows stay selected and unread.
// The file is opened at the first article that is had, so that none had
// leaves it unmade, as the pager's w does for an article gone.
void writeSelected(SelectionState& state) {
  termClearAt(1, termLayout().promptRow);
  termWrite("write selected articles: <Enter> this page, <W> all pages ");
  const uint8_t scope = termReadKeyPress();
  const bool allPages = scope == 'W';
  if (!allPages && scope != KeyEnter) {
    termClearAt(1, termLayout().promptRow);
    return;
  }
  const int first = allPages ? 1 : state.topIndex;
  const int last = allPages ? articleTable.count : state.bottomIndex;
  int selected = 0;
  for (int i = first; i <= last; ++i) selected += articleTable.selected[i] ? 1 : 0;
  std::string target;
  if (selected == 0)
    termHoldNotice("no articles selected - nothing written");
  else if (askFileName(target) == NamedFile::Named) {
    TextWriter writer;
    NamedFile file = NamedFile::Named;
    int written = 0;
    for (int i = first; i <= last && file != NamedFile::Refused; ++i) {
      if (!articleTable.selected[i]) continue;
      // An article gone since the scan, or one too large, is passed over;
      // Q while one is fetched stops the writing there, the rest not had.
      const ArticleFetch ready = articleReady(i);
      if (ready == ArticleFetch::Stopped && takeStopKey() == 'Q') break;
      if (ready != ArticleFetch::Here) continue;
      if (file == NamedFile::Named) file = openNamedFile(writer, target);
      if (file == NamedFile::Open && appendStoredArticle(writer, articlePath(i))) ++written;
    }
    if (file == NamedFile::Open) closeTextWriter(writer);
    if (file != NamedFile::Refused) {
      termClearAt(1, termLayout().promptRow);
      termWrite(written, written == 1 ? " article written" : " articles written");
      if (written < selected) termWrite(", ", selected - written, " not to be had");
      termWrite(" - press any key ");
      termReadKeyPress();
    }
  }
  drawSelectionPage(state);
}

void jumpTo(SelectionState& state, const std::string& group) {
  state.jumpTarget = cutText(group);
  state.jump = true;
  state.groupDone = true;
}

// A group name the site does not carry is a typing slip the caller is told
// of, not passed over in silence; the prompt row is clear again after a key.
void sayNoSuchGroup() {
  termHoldNotice("no such group");
  termClearAt(1, termLayout().promptRow);
}

void askNewGroup(SelectionState& state) {
  termClearAt(1, termLayout().promptRow);
  termWrite("New Group: ");
  std::string name = termReadLine();
  // Only a plain Usenet name is ever read as a group; an empty one, which a
  // join line without a name has, ends the run as it always did.
  if ((name.empty() || isPlainGroupName(name)) && isJoined(name))
    jumpTo(state, name);
  else if (!name.empty() && !siteCarriesGroup(name))
    sayNoSuchGroup();
  else
    termClearAt(1, termLayout().promptRow);
}

// "P": the group on the join-file line before the current group's line.
// Nothing happens for the first line, or when the group has no line
// (previousJoinedGroup passes by a line whose name is not a plain one).
void jumpToPreviousGroup(SelectionState& state) {
  if (const auto before = previousJoinedGroup(articleTable.group)) jumpTo(state, *before);
}

// "J": the group list. A caller who left the group on screen reads its
// selected articles still, then goes on with the group that followed it in
// the join file, unless a jump is asked for after.
void openGroupList(SelectionState& state) {
  const GroupListOutcome outcome = runGroupList(articleTable.group);
  if (outcome.leftCurrent && !state.jump) {
    state.jump = true;
    state.jumpTarget = outcome.following;
  }
  drawSelectionPage(state);
}

// One key of the key table, tested in its order; the first that fits acts.
void selectionCommand(SelectionState& state, uint8_t key) {
  bool afterLetter = isPageLetter(state, static_cast<uint8_t>(state.previousKey));
  if (key == '?')
    showSelectionHelp(state);
  else if (isPageLetter(state, key))
    toggleLine(state, letterIndex(state, key));
  else if (key == '<')
    previousPage(state);
  else if (key == '>')
    nextPage(state);
  else if (key == ' ' || key == KeyEnter)
    state.pageDone = true;
  else if (key == '*' && afterLetter)
    selectSameSubject(state);
  else if (key == '-' && afterLetter)
    selectRange(state);
  else if (key == 'Z')
    browsePage(state);
  else if (key == 'G')
    askNewGroup(state);
  else if (key == 'N')
    state.groupDone = true;
  else if (key == '@') {
    for (int i = state.topIndex; i <= state.bottomIndex; ++i) toggleLine(state, i);
  } else if (key == 'X') {
    markAllRead();
    state.groupDone = true;
  } else if (key == 'P')
    jumpToPreviousGroup(state);
  else if (key == 'Q')
    quitReading(state);
  else if (key == 'J')
    openGroupList(state);
  else if (key == 'W')
    writeSelected(state);
  else if (key == 'K') {
    runKillList(articleTable.group);
    drawSelectionPage(state);
  } else if (key == '/')
    searchRows(state);
  else if (key == 'L') {
    showArticleByMessageId();
    drawSelectionPage(state);
  } else if (key == 'F' && postingOn()) {
    composeNewArticle(articleTable.group);
    drawSelectionPage(state);
  }
  // Every other key: no effect.
}

}  // namespace

GroupJump runSelectionScreen() {
  SelectionState state;
  clearSelections(1, articleTable.count);
  state.groupDone = articleTable.count <= 0;
  state.previousKey = ' ';
  state.topIndex = 1;
  while (!state.groupDone) {
    state.pageDone = false;
    drawSelectionPage(state);
    while (!state.groupDone && !state.pageDone) {
      uint8_t key = termReadKey();
      selectionCommand(state, key);
      state.previousKey = static_cast<char>(key);
    }
    if (state.bottomIndex < articleTable.count)
      state.topIndex = static_cast<int16_t>(state.topIndex + termLayout().pageSize);
    else
      state.groupDone = true;
  }
  return GroupJump{state.jump, state.jumpTarget};
}

bool readSelectedArticles(int first, int last, bool countAsRead) {
  int16_t readIndex = static_cast<int16_t>(first);
  int16_t readStep = 1;
  bool done = false;
  auto inRange = [&] { return readIndex >= first && readIndex <= last; };
  while (!done) {
    while (inRange() && !articleTable.selected[readIndex])
      readIndex = static_cast<int16_t>(readIndex + readStep);
    if (readIndex > last) done = true;
    if (readIndex < first) readStep = 1;
    if (inRange()) {
      const ArticleFetch ready = articleReady(readIndex);
      // Q while the server was waited for ends the reading as Q does; N or
      // O passes the article over, not counted as read.
      if (ready == ArticleFetch::Stopped && takeStopKey() == 'Q') return false;
      if (ready == ArticleFetch::TooLarge) {
        // Passed over as an expired one is, but counted as read: it would
        // be too large again next time.
        termWriteLn("article too large - skipped");
        termFlush();
        if (countAsRead) markRead(articleNumber(readIndex));
      }
      if (ready != ArticleFetch::Here) {
        // Gone since the scan: passed over in the direction of travel, not
        // counted as read.
        readIndex = static_cast<int16_t>(readIndex + readStep);
        continue;
      }
      readStep = static_cast<int16_t>(showArticle(readIndex, countAsRead));
      if (countAsRead) markRead(articleNumber(readIndex));
    }
    readIndex = static_cast<int16_t>(readIndex + readStep);
  }
  return true;
}

void showSelectionHelp(SelectionState& state) {
  // F is listed only where the site lets callers post.
  std::vector<HelpRow> rows;
  for (const HelpRow& row : HelpRows)
    if (postingOn() || row.text != PostingRow.text) rows.push_back(row);
  showHelpPage(rows, siteConfig.organization);
  drawSelectionPage(state);
}
