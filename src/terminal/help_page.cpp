// The rows every help page shows around its own.
#include "terminal/help_page.h"

#include "terminal/terminal.h"

namespace {

constexpr HelpRow TitleRows[] = {
    {1, "vantrel v0.9 - newsreader-under-development"},
    {2, "vantrel - see README.md in the vantrel source tree for help and contact"},
};
constexpr HelpRow ClosingRow = {22, "press any key to return"};

}  // namespace

void showHelpPage(std::span<const HelpRow> rows) {
  termClearScreen();
  for (const HelpRow& help : TitleRows) termWriteAt(1, help.row, help.text);
  for (const HelpRow& help : rows) termWriteAt(1, help.row, help.text);
  termWriteAt(1, ClosingRow.row, ClosingRow.text);
  termReadKeyPress();
}
