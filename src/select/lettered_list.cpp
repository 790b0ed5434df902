// The page of a lettered list.
#include "select/lettered_list.h"

#include <algorithm>

#include "base/build_profile.h"
#include "terminal/terminal.h"

namespace {

constexpr int FirstRow = 3;

}  // namespace

int letteredRow(const LetteredPage& page, int index) { return FirstRow + index - page.top; }

char letterOf(const LetteredPage& page, int index) {
  return static_cast<char>('a' + index - page.top);
}

int letteredIndex(const LetteredPage& page, uint8_t key) {
  if (key < 'a' || key >= 'a' + page.shown) return -1;
  return page.top + (key - 'a');
}

void drawLetteredPage(LetteredPage& page, int count, std::string_view title,
                      const std::function<void(int)>& drawLine, std::string_view keys,
                      std::string_view what) {
  const int size = termLayout().pageSize;
  if (page.top >= count) page.top = std::max(0, (count - 1) / size * size);
  termClearScreen();
  termGotoXY(1, 1);
  termWriteText(title);
  page.shown = std::min(size, count - page.top);
  for (int i = page.top; i < page.top + page.shown; ++i) drawLine(i);
  termGotoXY(1, termLayout().statusRow);
  termWrite(keys, count - page.top - page.shown, " more ", what, " on later pages");
  termClearEol();
  termGotoXY(1, termLayout().rows);
}

bool turnLetteredPage(LetteredPage& page, int count, int direction) {
  if (count == 0) return false;
  const int size = termLayout().pageSize;
  if (direction > 0)
    page.top = page.top + size >= count ? 0 : page.top + size;
  else
    page.top = page.top == 0 ? (count - 1) / size * size : page.top - size;
  return true;
}
