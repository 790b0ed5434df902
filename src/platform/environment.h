// The process environment, the local clock and its "hh:mm:ss" texts, and the
// program's one pseudo-random generator.
#pragma once

#include <cstdint>
#include <string>

/// The value of the environment variable of that exact name, cut to 255
/// characters; empty when there is none. Entries are walked in stored order.
std::string getEnv(const std::string& name);

struct LocalTime {
  int year = 0;     ///< in full
  int month = 0;    ///< 1 to 12
  int day = 0;      ///< 1 to 31
  int weekday = 0;  ///< 0 = Sunday
  int hour = 0, minute = 0, second = 0;
  int utcOffsetMinutes = 0;  ///< the zone's offset east of UTC at that time
};
/// The local date and time (honours TZ).
LocalTime localNow();
/// "hh:mm:ss" for the given time.
std::string timeText(const LocalTime& now);
/// "hhmmss" for the given time.
std::string compactTimeText(const LocalTime& now);
/// The C library's abbreviation of the local zone ("UTC", "CET").
std::string localZoneAbbreviation();

/// Seeds the generator from the time of day.
void seedRandom();
/// A whole number from 0 to bound - 1.
int randomBelow(int bound);
