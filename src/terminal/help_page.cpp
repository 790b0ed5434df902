// The rows every help page shows around its own.
#include "terminal/help_page.h"

#include <string>

#include "base/build_profile.h"
#include "terminal/terminal.h"

namespace {

constexpr int TitleRow = 1;
constexpr HelpRow ContactRow = {2, "vantrel - for help, ask the sysop of "};
constexpr HelpRow ClosingRow = {22, "press any key to return"};
/// Cells of a row: the 80th column is never reached.
constexpr int RowCells = 79;

}  // namespace

void showHelpPage(std::span<const HelpRow> rows, std::string_view site) {
  termClearScreen();
  termWriteAt(1, TitleRow, std::string(ProgramVersion) + " - newsreader-under-development");
  termWriteAt(1, ContactRow.row, ContactRow.text);
  // The site's name comes from the static file: shown as content text.
  const int left = RowCells - static_cast<int>(std::string_view(ContactRow.text).size());
  termWriteContent(site.empty() ? std::string_view("this site") : site, left);
  for (const HelpRow& help : rows) termWriteAt(1, help.row, help.text);
  termWriteAt(1, ClosingRow.row, ClosingRow.text);
  termReadKeyPress();
}
