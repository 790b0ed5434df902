// The help pages of the selection screen and the pager: the screen cleared,
// the program's title and where to find help, the page's own rows, the
// "press any key" row, then one key press.
#pragma once

#include <span>

/// One row of a help page's text.
struct HelpRow {
  int row;           ///< screen row, from 1
  const char* text;  ///< what it shows from column 1
};

/// Shows the help page with the given rows (between the title rows and the
/// closing row) and waits for one key press; the caller draws its screen again.
void showHelpPage(std::span<const HelpRow> rows);
