// The help pages of the selection screen and the pager: the screen cleared,
// the program's title and whom to ask for help (the sysop of the site), the
// page's own rows, the "press any key" row, then one key press.
#pragma once

#include <span>
#include <string_view>

/// One row of a help page's text.
struct HelpRow {
  int row;           ///< screen row, from 1
  const char* text;  ///< what it shows from column 1
};

/// Shows the help page with the given rows (between the title rows and the
/// closing row) and waits for one key press; the caller draws its screen again.
/// The contact row names the site (the static file's "organ"; empty: "this site").
void showHelpPage(std::span<const HelpRow> rows, std::string_view site);
