#include "reader/rfc5322.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* DayAbbreviations[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string rfc5322Date(const LocalTime& time, int utcOffsetMinutes) {
  // A record out of range (which the clock never gives) still yields a date
  // in the right form rather than reading past a table.
  const char* day = DayAbbreviations[time.weekday >= 0 && time.weekday <= 6 ? time.weekday : 0];
  const char* month = MonthAbbreviations[time.month >= 1 && time.month <= 12 ? time.month - 1 : 0];
  const int offset = std::abs(utcOffsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", day, time.day, month,
                time.year, time.hour, time.minute, time.second, utcOffsetMinutes < 0 ? '-' : '+',
                offset / 60 % 100, offset % 60);
  return text;
}

std::string quotedComment(std::string_view text) {
  std::string comment = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') comment += '\\';
    comment += c;
  }
  comment += ')';
  return comment;
}

std::string headerSafe(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return safe;
}
