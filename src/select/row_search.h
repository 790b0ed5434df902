// The / command of the selection screen: the next row after the page shown
// whose subject or author holds a text, ASCII case aside, and its page.
#pragma once

#include <string_view>

#include "select/selection_page.h"

/// The first row after `after` whose subject or author as the screen shows
/// them (subjectShown, authorShown) holds `text` (containsIgnoringCase),
/// going on from row 1 after the last row and ending with `after` itself;
/// 0 when none does.
int nextRowHolding(std::string_view text, int after);
/// The first row of the page that holds row `row`.
int pageTopOf(int row);
/// Asks "search: " on the prompt row; shows the page of the row found with
/// its line marked, or says "not found". An empty text does nothing.
void searchRows(SelectionState& state);
