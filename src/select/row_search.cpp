// Searching the selection screen's rows. The text is matched against what
// the screen shows of each row, whole (a subject the line cuts short is
// searched to its end), with ASCII letters in either case; an 8-bit byte
// matches only itself.
#include "select/row_search.h"

#include "base/string_utils.h"
#include "scan/article_table.h"
#include "terminal/terminal.h"

int nextRowHolding(std::string_view text, int after) {
  const int count = articleTable.count;
  for (int step = 1; step <= count; ++step) {
    const int row = (after + step - 1) % count + 1;
    if (containsIgnoringCase(articleTable.subjectShown[row], text) ||
        containsIgnoringCase(articleTable.authorShown[row], text))
      return row;
  }
  return 0;
}

int pageTopOf(int row) { return row - (row - 1) % termLayout().pageSize; }

void searchRows(SelectionState& state) {
  termClearAt(1, termLayout().promptRow);
  termWrite("search: ");
  const std::string text = termReadLine();
  const int row = text.empty() ? 0 : nextRowHolding(text, state.bottomIndex);
  if (row == 0) {
    if (!text.empty()) termHoldNotice("not found");
    termClearAt(1, termLayout().promptRow);
    termGotoXY(1, termLayout().rows);
    return;
  }
  state.topIndex = static_cast<int16_t>(pageTopOf(row));
  drawSelectionPage(state);
  markArticleLine(state, row);
}
