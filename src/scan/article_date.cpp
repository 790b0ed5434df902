// Date: header values turned into sortable keys YYYYMMDD.
#include "scan/article_date.h"

#include "base/string_utils.h"

#include <string_view>

namespace {

/// takeNumber on a view: the view is moved past the number.
int16_t takeNumberOf(std::string_view& text) {
  std::size_t at = 0;
  while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) ++at;
  // 16-bit accumulation that wraps, as the key's arithmetic always has.
  uint16_t number = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    number = static_cast<uint16_t>(number * 10u + static_cast<uint16_t>(text[at] - '0'));
    ++at;
  }
  text.remove_prefix(at);
  return static_cast<int16_t>(number);
}

/// The view without its leading spaces and tabs.
std::string_view withoutLeadingBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i);
}

}  // namespace

int16_t takeNumber(std::string& text) {
  std::string_view rest = text;
  const int16_t number = takeNumberOf(rest);
  text.erase(0, text.size() - rest.size());
  return number;
}

int16_t monthNumber(const std::string& text) {
  static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov"};
  std::string lower = lowerCase(text);
  for (int16_t i = 0; i < 11; ++i)
    if (lower == names[i]) return static_cast<int16_t>(i + 1);
  return 12;
}

ShortString<8> dateKeyOf(const std::string& dateValue) {
  ShortString<8> key;
  if (dateValue.empty()) {
    key.assign(NoDateKey);
    return key;
  }
  // Looked at in place: the scan takes the key of every new article.
  std::string_view rest = dateValue;
  int16_t day = takeNumberOf(rest);
  rest = withoutLeadingBlanks(rest);
  const std::string month(rest.substr(0, 3));
  rest = withoutLeadingBlanks(rest.size() > 4 ? rest.substr(4) : std::string_view());
  int16_t year = takeNumberOf(rest);
  if (year < 100) year = static_cast<int16_t>(year + 1900);
  key.assign(zeroPadded(year, 4) + zeroPadded(monthNumber(month), 2) + zeroPadded(day, 2));
  return key;
}
