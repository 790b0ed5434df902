// Date: header values turned into sortable keys YYYYMMDD.
#include "scan/article_date.h"

#include "base/string_utils.h"

#include <cstring>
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

/// monthNumber on a view.
int16_t monthNumberOf(std::string_view text) {
  if (text.size() != 3) return 12;
  static constexpr char names[] = "janfebmaraprmayjunjulaugsepoctnov";
  const char lower[3] = {asciiLower(text[0]), asciiLower(text[1]), asciiLower(text[2])};
  for (int16_t i = 0; i < 11; ++i)
    if (std::memcmp(lower, names + 3 * i, 3) == 0) return static_cast<int16_t>(i + 1);
  return 12;
}

/// Writes zeroPadded(n, width) at out and returns the end of what it wrote;
/// out has room for 6 + width characters.
char* putZeroPadded(char* out, int16_t n, int width) {
  char digits[8];
  char* start = digits + sizeof digits;
  unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (n < 0) *--start = '-';
  for (int pad = width - static_cast<int>(digits + sizeof digits - start); pad > 0; --pad)
    *out++ = '0';
  while (start < digits + sizeof digits) *out++ = *start++;
  return out;
}

}  // namespace

int16_t takeNumber(std::string& text) {
  std::string_view rest = text;
  const int16_t number = takeNumberOf(rest);
  text.erase(0, text.size() - rest.size());
  return number;
}

int16_t monthNumber(const std::string& text) { return monthNumberOf(text); }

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
  const std::string_view monthName = rest.substr(0, 3);
  rest = withoutLeadingBlanks(rest.size() > 4 ? rest.substr(4) : std::string_view());
  int16_t year = takeNumberOf(rest);
  if (year < 100) year = static_cast<int16_t>(year + 1900);
  const int16_t month = monthNumberOf(monthName);
  if (year >= 0 && year <= 9999 && day >= 0 && day <= 99) {
    // Every field at its width: the eight digits straight into the key.
    const int16_t fields[] = {static_cast<int16_t>(year / 100), static_cast<int16_t>(year % 100),
                              month, day};
    for (int f = 0; f < 4; ++f) {
      key.chars[2 * f] = static_cast<char>('0' + fields[f] / 10);
      key.chars[2 * f + 1] = static_cast<char>('0' + fields[f] % 10);
    }
    key.length = 8;
    return key;
  }
  // Written in place, then cut to the key's 8 characters.
  char text[24];
  char* end = putZeroPadded(text, year, 4);
  end = putZeroPadded(end, month, 2);
  end = putZeroPadded(end, day, 2);
  key.assign(std::string_view(text, static_cast<std::size_t>(end - text)));
  return key;
}
