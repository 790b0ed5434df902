// The environment block, the local clock and the pseudo-random generator.
#include "platform/environment.h"

#include <sys/time.h>
#include <cstring>
#include <ctime>
#include <random>

#include "base/string_utils.h"

extern char** environ;

namespace {

/// The environment module's state.
struct RandomState {
  std::mt19937 generator;  ///< the program's one generator; seeded by seedRandom
};
RandomState randomState;

std::tm localBrokenDown() {
  ::tzset();  // a TZ changed since the last call is honoured
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  return parts;
}

}  // namespace

std::string getEnv(const std::string& name) {
  if (name.empty() || environ == nullptr) return {};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* text = *entry;
    if (std::strncmp(text, name.c_str(), name.size()) == 0 && text[name.size()] == '=') {
      return std::string(text + name.size() + 1).substr(0, 255);
    }
  }
  return {};
}

LocalTime localNow() {
  const std::tm parts = localBrokenDown();
  LocalTime now;
  now.year = parts.tm_year + 1900;
  now.month = parts.tm_mon + 1;
  now.day = parts.tm_mday;
  now.weekday = parts.tm_wday;
  now.hour = parts.tm_hour;
  now.minute = parts.tm_min;
  now.second = parts.tm_sec;
  now.utcOffsetMinutes = static_cast<int>(parts.tm_gmtoff / 60);
  return now;
}

std::string localZoneAbbreviation() {
  const std::tm parts = localBrokenDown();
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Z", &parts);
  return std::string(text, length);
}

std::string timeText(const LocalTime& now) {
  return zeroPadded(now.hour, 2) + ":" + zeroPadded(now.minute, 2) + ":" +
         zeroPadded(now.second, 2);
}

std::string compactTimeText(const LocalTime& now) {
  return zeroPadded(now.hour, 2) + zeroPadded(now.minute, 2) + zeroPadded(now.second, 2);
}

void seedRandom() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  randomState.generator.seed(
      static_cast<std::mt19937::result_type>(now.tv_sec * 1000003L + now.tv_usec));
}

int randomBelow(int bound) {
  if (bound <= 1) return 0;
  return std::uniform_int_distribution<int>(0, bound - 1)(randomState.generator);
}
