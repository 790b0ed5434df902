// Drawing the selection screen: the header row, one lettered line per article
// of the page (letter, author, size in kilobytes, thread markers and subject),
// and the status row with the time and how far through the group the page is.
#include "select/selection_page.h"

#include "platform/environment.h"
#include "scan/article_table.h"
#include "terminal/content_filter.h"
#include "terminal/terminal.h"
#include "text/cell_width.h"

namespace {

// Columns of an article line.
constexpr int LetterColumn = 1;
constexpr int AuthorColumn = 3;
constexpr int SizeColumn = 24;
constexpr int SubjectColumn = 29;
constexpr int AuthorWidth = 20;
constexpr int SizeWidth = 4;
constexpr std::size_t SubjectWidth = 50;
// Row of the first article line.
constexpr int FirstLineRow = 3;

// The end index of the page that starts at top.
int pageEnd(int top) {
  int end = top + termLayout().pageSize - 1;
  return end < articleTable.count ? end : articleTable.count;
}

void drawStatusRow(const SelectionState& state) {
  int16_t count = articleTable.count;
  termGotoXY(1, termLayout().statusRow);
  termWrite("?=help  ", timeText(localNow()), "   ");
  termWriteInt(pagePercent(state.bottomIndex, count));
  termWrite("% through this group   ");
  termWriteInt(count - state.bottomIndex);
  termWriteLn(" more on later screen(s)");
  termClearEol();
  termGotoXY(1, termLayout().rows);
}

}  // namespace

int16_t pagePercent(int16_t bottomIndex, int16_t count) {
  if (count <= 0) return 0;  // a page is never empty; no division by zero
  if (count > 100)
    return static_cast<int16_t>(static_cast<int16_t>(bottomIndex * 10) /
                                static_cast<int16_t>(count / 10));
  return static_cast<int16_t>(static_cast<int16_t>(bottomIndex * 100) / count);
}

std::string subjectColumn(int threadDepth, std::string_view text, TermCharset charset) {
  std::string column;
  if (threadDepth > 0)
    column.assign(static_cast<std::size_t>(threadDepth) < SubjectWidth
                      ? static_cast<std::size_t>(threadDepth)
                      : SubjectWidth,
                  '>');
  // The text's stand-ins first, so that the cut counts the cells shown.
  std::string shown = contentSafeText(text, charset);
  column += fitCells(shown, static_cast<int>(SubjectWidth - column.size()), charset);
  if (column.empty()) column = "-";
  return column;
}

void drawSelectionPage(SelectionState& state) {
  termClearScreen();
  termGotoXY(1, 1);
  termWriteContent(articleTable.group);
  termWrite(" Articles: ");
  termWriteInt(articleTable.count);
  termWrite(std::string(22, ' '));

  state.bottomIndex = static_cast<int16_t>(state.topIndex - 1);
  int end = pageEnd(state.topIndex);
  // The first line of every page shows its subject, even when it continues
  // the thread that ended the page before.
  std::string_view previousSubject;
  for (int i = state.topIndex; i <= end; ++i) {
    std::string_view subject = articleTable.subject[i].view();
    std::string& line = state.lineText[i - state.topIndex + 1];
    if (subject == previousSubject)
      line.clear();
    else
      line = articleTable.subjectShown[i];
    previousSubject = subject;
    drawArticleLine(state, i);
    state.bottomIndex = static_cast<int16_t>(i);
  }
  drawStatusRow(state);
  state.lastLetter = static_cast<char>('a' + (state.bottomIndex - state.topIndex));
}

void drawArticleLine(SelectionState& state, int index) {
  if (articleTable.selected[index])
    termHighlight();
  else
    termNormal();
  int offset = index - state.topIndex;
  int row = offset + FirstLineRow;
  termGotoXY(LetterColumn, row);
  termWrite(std::string(1, static_cast<char>('a' + offset)));
  termGotoXY(AuthorColumn, row);
  termWriteContent(articleTable.authorShown[index], AuthorWidth);
  termGotoXY(SizeColumn, row);
  termWriteInt(articleTable.sizeKb[index], SizeWidth);
  termGotoXY(SubjectColumn, row);
  termWriteContent(
      subjectColumn(articleTable.threadDepth[index], state.lineText[offset + 1], termCharset()));
  termNormal();
  termGotoXY(1, termLayout().rows);
}

void markArticleLine(const SelectionState& state, int index) {
  termGotoXY(LetterColumn + 1, index - state.topIndex + FirstLineRow);
  termWrite(">");
  termGotoXY(1, termLayout().rows);
}

bool isPageLetter(const SelectionState& state, uint8_t key) {
  return key >= 'a' && key <= 'z' && key <= static_cast<uint8_t>(state.lastLetter);
}
