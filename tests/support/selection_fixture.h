// Test support for the selection screen: renders the bytes a piece of the
// screen wrote (run in a forked child on the keys given) on the tests' screen
// model so tests can read rows and attributes, and fills the table.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/build_profile.h"
#include "scan/article_table.h"
#include "support/child_run.h"
#include "support/screen.h"

namespace selection_fixture {

/// The screen of the program's profile, as the tests' one screen model.
using Screen = test_support::TerminalScreen;

/// The layout the screens are drawn in here: the program's own, as no
/// console window is looked at.
inline constexpr int ScreenRows = ProgramLayout.rows;
inline constexpr int PageSize = ProgramLayout.pageSize;
inline constexpr int PromptRow = ProgramLayout.promptRow;
inline constexpr int StatusRow = ProgramLayout.statusRow;

/// Renders the bytes a program wrote on a screen of ScreenRows rows and 80
/// columns.
inline Screen render(std::string_view bytes) {
  Screen screen(ScreenRows, 80);
  screen.feed(bytes);
  return screen;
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

}  // namespace selection_fixture
