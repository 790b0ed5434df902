// The pager's rows. A line is read from the view, passed over when the
// short header hides it, turned by rot13 in the body, and split into rows
// kept until taken; rows of one line at most are held.
#include "reader/pager_rows.h"

#include <string>

#include "base/string_utils.h"
#include "terminal/content_filter.h"
#include "text/cell_width.h"

namespace {

/// Cells of one wrapped row, and of a cut row before its "<".
constexpr int RowCells = 79;
constexpr int CutCells = 78;

/// Reads lines until one makes rows (or the article ends).
void fillRows(PagerRows& rows) {
  while (rows.nextRow >= rows.rows.size() && !articleViewAtEnd(rows.view)) {
    const bool body = rows.inBody;
    std::string line =
        nextArticleViewLine(rows.view, rows.look.wrap ? WrappedLineLimit : MaxTextLine);
    if (!body) {
      if (line.empty()) {
        rows.inBody = true;
      } else if (line[0] != ' ' && line[0] != '\t') {
        rows.headerShown = !rows.look.shortHeaders || isShortHeaderLine(line);
      }
      if (!rows.headerShown && !line.empty()) continue;
    } else if (rows.look.rot13) {
      line = rot13(line);
    }
    rows.rows = screenRows(line, rows.view.charset, rows.look.wrap);
    rows.line = std::move(line);
    rows.nextRow = 0;
  }
}

}  // namespace

bool openPagerRows(PagerRows& rows, const std::string& dosPath, TermCharset charset,
                   PagerLook look) {
  closePagerRows(rows);
  rows.look = look;
  return openArticleView(rows.view, dosPath, charset);
}

bool pagerRowsAtEnd(PagerRows& rows) {
  fillRows(rows);
  return rows.nextRow >= rows.rows.size();
}

std::string nextPagerRow(PagerRows& rows) {
  if (pagerRowsAtEnd(rows)) return std::string();
  ++rows.taken;
  return std::move(rows.rows[rows.nextRow++]);
}

void closePagerRows(PagerRows& rows) {
  closeArticleView(rows.view);
  rows.rows.clear();
  rows.line.clear();
  rows.nextRow = 0;
  rows.inBody = false;
  rows.headerShown = true;
  rows.taken = 0;
}

int32_t countPagerRows(const std::string& dosPath, TermCharset charset, PagerLook look) {
  PagerRows rows;
  if (!openPagerRows(rows, dosPath, charset, look)) return 0;
  while (!pagerRowsAtEnd(rows)) nextPagerRow(rows);
  const int32_t total = rows.taken;
  closePagerRows(rows);
  return total;
}

long findPagerRow(const std::string& dosPath, TermCharset charset, PagerLook look, int32_t from,
                  std::string_view text) {
  PagerRows rows;
  long found = -1;
  if (openPagerRows(rows, dosPath, charset, look)) {
    // A line's rows are made when its first row is looked for.
    while (found < 0 && !pagerRowsAtEnd(rows)) {
      if (rows.nextRow == 0 && rows.taken >= from && containsIgnoringCase(rows.line, text))
        found = rows.taken;
      nextPagerRow(rows);
    }
  }
  closePagerRows(rows);
  return found;
}

std::vector<std::string> screenRows(const std::string& text, TermCharset charset, bool wrap) {
  const std::string trimmed = trimRight(contentSafeText(expandTabs(text, charset), charset));
  if (cellsOf(trimmed, charset) < 80) return {trimmed};
  if (!wrap) return {std::string(fitCells(trimmed, CutCells, charset)) + "<"};
  std::vector<std::string> result;
  std::string_view rest = trimmed;
  while (!rest.empty()) {
    std::string_view row = fitCells(rest, RowCells, charset);
    if (row.empty()) row = rest.substr(0, 1);  // never stands still
    result.emplace_back(row);
    rest.remove_prefix(row.size());
  }
  return result;
}

bool isShortHeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string name = lowerCase(line.substr(0, colon));
  return name == "from" || name == "subject" || name == "date" || name == "newsgroups";
}

std::string rot13(std::string_view text) {
  std::string turned(text);
  for (char& c : turned) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
  }
  return turned;
}

std::string pagerStatusText(int32_t shown, int32_t total, bool atEnd) {
  if (atEnd) return "-- end --  u: back  ^: top  ?: help  any other key: next article";
  const int64_t percent = total > 0 ? static_cast<int64_t>(shown) * 100 / total : 100;
  return "-- " + std::to_string(percent < 100 ? percent : 99) +
         "% --  space: more  u: back  n: next  q: leave  ?: help";
}
