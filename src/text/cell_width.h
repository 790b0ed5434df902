// How many cells of the terminal a text takes, and cutting a text to a
// number of cells: on a UTF-8 terminal a wide East Asian character takes
// two cells and a combining mark none, and a cut never falls inside a
// character; on the other charsets every byte is one cell.
#pragma once

#include <string>
#include <string_view>

#include "text/charset.h"

/// The cells the text (in the terminal charset) takes. A byte that does not
/// start a well-formed UTF-8 character counts as one cell (it is shown as
/// one stand-in).
int cellsOf(std::string_view text, TermCharset terminal);
/// The longest start of the text that fits in `cells` cells and ends
/// between two whole characters (zero-width marks kept with the character
/// before them).
std::string_view fitCells(std::string_view text, int cells, TermCharset terminal);
/// The text with every tab replaced by spaces up to the next multiple of 8
/// cells.
std::string expandTabs(std::string_view text, TermCharset terminal);
