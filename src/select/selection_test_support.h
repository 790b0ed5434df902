// Test support for the selection screen: runs a piece of the screen in a
// forked child on the keys given, renders the bytes it wrote on a small ANSI
// screen model so tests can read rows and attributes, and fills the table.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "scan/article_table.h"
#include "startup/build_profile.h"
#include "support/child_run.h"

namespace selection_test {

/// What a child run left: the channel's bytes (output), the body's report
/// (result) and the exit code.
using ChildRun = test_support::ChildRun;

/// Runs body in a child whose standard input holds keys (then ends) and whose
/// standard output is captured; body's returned text comes back as result.
inline ChildRun runInChild(const std::function<std::string()>& body, std::string_view keys) {
  test_support::ChildSetup setup;
  setup.keys = std::string(keys);
  return test_support::runInChild(body, setup);
}

/// An 80-column screen of ScreenRows rows with one highlight bit per cell.
struct Screen {
  static constexpr int Columns = 80;
  char cells[ScreenRows + 1][Columns + 1];
  bool highlight[ScreenRows + 1][Columns + 1];
  int column = 1, row = 1;
  bool bright = false;

  Screen() { clear(); }
  void clear() {
    for (int r = 0; r <= ScreenRows; ++r)
      for (int c = 0; c <= Columns; ++c) {
        cells[r][c] = ' ';
        highlight[r][c] = false;
      }
  }
  /// Row text, trailing blanks removed.
  std::string rowText(int r) const {
    std::string text(&cells[r][1], Columns);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  bool lit(int c, int r) const { return highlight[r][c]; }
};

inline void applyEscape(Screen& s, std::string_view params, char final) {
  int numbers[4] = {0, 0, 0, 0};
  int n = 0;
  bool any = false;
  for (char ch : params) {
    if (ch == ';') {
      if (n < 3) ++n;
    } else if (ch >= '0' && ch <= '9') {
      numbers[n] = numbers[n] * 10 + (ch - '0');
      any = true;
    }
  }
  switch (final) {
    case 'H':
    case 'f':
      s.row = numbers[0] > 0 ? numbers[0] : 1;
      s.column = numbers[1] > 0 ? numbers[1] : 1;
      break;
    case 'J':
      if (numbers[0] == 2) s.clear();
      break;
    case 'K':
      for (int c = s.column; c <= Screen::Columns && s.row <= ScreenRows; ++c) {
        s.cells[s.row][c] = ' ';
        s.highlight[s.row][c] = false;
      }
      break;
    case 'm':
      for (int i = 0; i <= n; ++i) {
        int code = any ? numbers[i] : 0;
        if (code == 1 || code == 7) s.bright = true;
        if (code == 0 || code == 22 || code == 27) s.bright = false;
      }
      break;
    default:
      break;
  }
}

/// Renders the bytes a program wrote (cursor moves, clears, attributes, CR,
/// LF, printable text); anything else is ignored.
inline Screen render(std::string_view bytes) {
  Screen s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(bytes[i]);
    if (ch == 27 && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < bytes.size() && !(bytes[j] >= '@' && bytes[j] <= '~')) ++j;
      if (j >= bytes.size()) break;
      applyEscape(s, bytes.substr(i + 2, j - i - 2), bytes[j]);
      i = j;
    } else if (ch == '\r') {
      s.column = 1;
    } else if (ch == '\n') {
      if (s.row < ScreenRows) ++s.row;
    } else if (ch >= 32 && ch != 127) {
      if (s.row >= 1 && s.row <= ScreenRows && s.column >= 1 && s.column <= Screen::Columns) {
        s.cells[s.row][s.column] = static_cast<char>(ch);
        s.highlight[s.row][s.column] = s.bright;
      }
      ++s.column;
    }
  }
  return s;
}

/// Blocks for the table's three columns held on the heap, in every child.
inline void useArticleBlocks() {
  static ShortString<14> fileNames[MaxArticles];
  static ShortString<20> authors[MaxArticles];
  static ShortString<8> dateKeys[MaxArticles];
  articleTable.fileNameBlock = fileNames;
  articleTable.authorBlock = authors;
  articleTable.dateKeyBlock = dateKeys;
}

/// Fills rows 1..count: file name = row number, author "author<row>", size
/// = row, depth 0, subject from the function.
inline void fillTable(int count, const std::function<std::string(int)>& subjectOf) {
  useArticleBlocks();
  articleTable.count = static_cast<int16_t>(count);
  for (int i = 1; i <= count; ++i) {
    articleFileName(i).assign(std::to_string(i));
    articleAuthor(i).assign("author" + std::to_string(i));
    articleTable.sizeKb[i] = static_cast<int16_t>(i);
    articleTable.threadDepth[i] = 0;
    articleTable.subject[i].assign(subjectOf(i));
    articleTable.subjectShown[i] = subjectOf(i);
    articleTable.authorShown[i] = "author" + std::to_string(i);
    articleTable.selected[i] = false;
  }
}

}  // namespace selection_test
