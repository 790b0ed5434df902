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

/// monthNumber on a view: the three bytes, lower-cased, as one number.
int16_t monthNumberOf(std::string_view text) {
  if (text.size() != 3) return 12;
  const auto byte = [&](int i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(asciiLower(text[i])));
  };
  const uint32_t name = byte(0) << 16 | byte(1) << 8 | byte(2);
  static constexpr char names[] = "janfebmaraprmayjunjulaugsepoctnov";
  for (int16_t i = 0; i < 11; ++i) {
    const char* known = names + 3 * i;
    if (name == (static_cast<uint32_t>(known[0]) << 16 | static_cast<uint32_t>(known[1]) << 8 |
                 static_cast<uint32_t>(known[2])))
      return static_cast<int16_t>(i + 1);
  }
  return 12;
}

}  // namespace

int16_t takeNumber(std::string& text) {
  std::string_view rest = text;
  const int16_t number = takeNumberOf(rest);
  text.erase(0, text.size() - rest.size());
  return number;
}

int16_t monthNumber(const std::string& text) { return monthNumberOf(text); }

ShortString<8> dateKeyOf(std::string_view dateValue) {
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
    // Every field at its width: the eight digits straight into the key, two
    // at a time.
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::memcpy(key.chars, pairs + 2 * (year / 100), 2);
    std::memcpy(key.chars + 2, pairs + 2 * (year % 100), 2);
    std::memcpy(key.chars + 4, pairs + 2 * month, 2);
    std::memcpy(key.chars + 6, pairs + 2 * day, 2);
    key.length = 8;
    return key;
  }
  // A field past its width (a wrapped or negative number): the padded
  // numbers, cut to the key's 8 characters.
  key.assign(zeroPadded(year, 4) + zeroPadded(month, 2) + zeroPadded(day, 2));
  return key;
}
