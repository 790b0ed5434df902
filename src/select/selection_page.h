// The selection screen's page: its working record and the drawing of the
// lettered article lines, the header and the status row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/build_profile.h"
#include "text/charset.h"

/// The working record of one group's selection screen.
struct SelectionState {
  int16_t topIndex = 1;                ///< table row of the first line of the page
  int16_t bottomIndex = 0;             ///< table row of the last line drawn
  char lastLetter = 'a';               ///< letter of the last line on the page
  std::string lineText[PageRoom + 1];  ///< subject column per line, 1-based
  char previousKey = ' ';              ///< the key before the current one
  bool pageDone = false;               ///< leave this page for the next
  bool groupDone = false;              ///< leave the selection screen
  bool jump = false;                   ///< G, P or Q chose where the group loop goes next
  std::string jumpTarget;              ///< the group named by G or P; empty for Q
};

/// Clears the screen and draws the page from topIndex: header, lines, status;
/// sets lineText, bottomIndex and lastLetter.
void drawSelectionPage(SelectionState& state);
/// Draws the line of row index (on the page), reverse video when selected.
void drawArticleLine(SelectionState& state, int index);
/// Marks the line of row index (on the page) as the one a search found: a
/// ">" between its letter and its author, there until the page is drawn again.
void markArticleLine(const SelectionState& state, int index);
/// True for a letter from "a" up to lastLetter.
bool isPageLetter(const SelectionState& state, uint8_t key);
/// The status row's percentage, in 16-bit arithmetic as the screen always
/// showed it: (bottom * 10) / (count / 10) above 100 articles, else
/// bottom * 100 / count.
int16_t pagePercent(int16_t bottomIndex, int16_t count);
/// The subject column of a line: depth ">" markers then the text (in the
/// terminal charset, its controls as stand-ins), 50 cells in all, or "-"
/// when that is empty.
std::string subjectColumn(int threadDepth, std::string_view text, TermCharset charset);
