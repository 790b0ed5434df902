// A list shown a page of lettered lines at a time, as the group list and the
// kill list show theirs: the title on row 1, the lines from row 3, the
// status row with the keys and how many lines follow; "<" and ">" page and
// wrap round at both ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

/// Where a lettered list stands.
struct LetteredPage {
  int top = 0;    ///< index (from 0) of the page's first line
  int shown = 0;  ///< lines on the page drawn
};

/// The screen row of the list's line `index` on the page.
int letteredRow(const LetteredPage& page, int index);
/// The letter of the list's line `index` on the page, as a one-letter text.
char letterOf(const LetteredPage& page, int index);
/// The index a key names on the page drawn, or -1.
int letteredIndex(const LetteredPage& page, uint8_t key);
/// Clears the screen and draws the page at page.top of a list of count lines
/// (a top past the end moves to the last page): the title, each line through
/// drawLine(index), and the status row: keys, then "N more <what> on later
/// pages". Sets page.shown.
void drawLetteredPage(LetteredPage& page, int count, std::string_view title,
                      const std::function<void(int)>& drawLine, std::string_view keys,
                      std::string_view what);
/// The page after (direction > 0) or before page.top, wrapping round; false,
/// and nothing changed, for an empty list.
bool turnLetteredPage(LetteredPage& page, int count, int direction);
