#include "reader/mail_headers.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/string_utils.h"
#include "config/site_config.h"

namespace {

constexpr const char* kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

// The year's last two digits as a number (0 to 99).
int shortYear(const LocalTime& now) { return now.year % 100; }

}  // namespace

std::string dayName(const LocalTime& now) {
  // The clock never gives a day outside 0..6; guard anyway so a bad record
  // cannot index past the table.
  if (now.weekday < 0 || now.weekday > 6) return "";
  return kDayNames[now.weekday];
}

std::string monthName(const LocalTime& now) {
  if (now.month < 1 || now.month > 12) return "";
  return kMonthNames[now.month - 1];
}

std::string mailDateText(const LocalTime& now) {
  return dayName(now).substr(0, 3) + ", " + std::to_string(now.day) + " " +
         monthName(now).substr(0, 3) + " " + zeroPadded(static_cast<int16_t>(shortYear(now)), 2) +
         " " + timeText(now) + " " + siteConfig.timeZone;
}

std::string messageIdText(const LocalTime& now) {
  std::string id = "<";
  id += std::to_string(shortYear(now));
  id += zeroPadded(static_cast<int16_t>(now.month), 2);
  id += zeroPadded(static_cast<int16_t>(now.day), 2);
  id += ".";
  id += compactTimeText(now);
  id += ".";
  // Drawn one by one so the generator advances in this fixed order.
  id += randomDigit();
  id += randomLetter();
  id += randomDigit();
  id += ".vantrel.";
  // The version always has four characters ("1.64"); pad a short one with
  // blanks rather than reading past its end.
  std::string version = siteConfig.wafVersion;
  version.resize(4, ' ');
  id += 'w';
  id += version[0];
  id += version[2];
  id += version[3];
  id += 'w';
  id += "@" + siteConfig.nodeName + ">";
  return id;
}

char randomDigit() { return static_cast<char>('0' + randomBelow(10)); }

char randomLetter() {
  char base = randomBelow(2) == 0 ? 'a' : 'A';
  return static_cast<char>(base + randomBelow(26));
}

std::string destinationHost(const std::string& address) {
  std::string host = siteConfig.uucpName;
  if (address.find('!') != std::string::npos) {
    std::string_view rest = address;
    for (size_t bang = rest.find('!'); bang != std::string_view::npos; bang = rest.find('!')) {
      host = std::string(rest.substr(0, bang));
      rest.remove_prefix(bang + 1);
    }
  } else if (size_t percent = address.find('%'); percent != std::string::npos) {
    host = address.substr(percent + 1);
    if (size_t at = host.find('@'); at != std::string::npos) host.resize(at);
  } else if (size_t at = address.find('@'); at != std::string::npos) {
    host = address.substr(at + 1);
  }
  if (size_t dot = host.find('.'); dot != std::string::npos) host.resize(dot);
  return host;
}

std::string internetAddress(const std::string& address) {
  if (address.find_first_of("@%") != std::string::npos) return address;
  const std::size_t bang = address.find('!');
  if (bang == std::string::npos || bang == 0 || bang + 1 == address.size()) return address;
  std::string host = address.substr(0, bang);
  if (host.find('.') == std::string::npos) host += ".uucp";
  return address.substr(bang + 1) + "@" + host;
}

std::string rfc5322Date(const LocalTime& time) {
  const int utcOffsetMinutes = time.utcOffsetMinutes;
  // A record out of range (which the clock never gives) still yields a date
  // in the right form rather than reading past a table.
  // The abbreviations are the names' first three letters.
  const char* day = kDayNames[time.weekday >= 0 && time.weekday <= 6 ? time.weekday : 0];
  const char* month = kMonthNames[time.month >= 1 && time.month <= 12 ? time.month - 1 : 0];
  const int offset = std::abs(utcOffsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%.3s, %d %.3s %04d %02d:%02d:%02d %c%02d%02d", day, time.day,
                month, time.year, time.hour, time.minute, time.second,
                utcOffsetMinutes < 0 ? '-' : '+', offset / 60 % 100, offset % 60);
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
