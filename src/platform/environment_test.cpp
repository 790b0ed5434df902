// The environment walk, the local clock's zone and the random numbers.
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

extern char** environ;

namespace {

/// Runs a check with environ replaced by a block of our own.
class EnvironmentBlock {
 public:
  explicit EnvironmentBlock(std::vector<std::string> entries) : texts(std::move(entries)) {
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    saved = environ;
    environ = pointers.data();
  }
  ~EnvironmentBlock() { environ = saved; }

 private:
  std::vector<std::string> texts;
  std::vector<char*> pointers;
  char** saved;
};

TEST(Environment, GetEnvTakesTheFirstExactName) {
  const std::string longValue(300, 'v');
  EnvironmentBlock block({"EDITORX=no", "editor=lower", "NOEQUALS", "EDITOR=first=one",
                          "EDITOR=second", "EMPTY=", "LONG=" + longValue});
  EXPECT_EQ(getEnv("EDITOR"), "first=one");
  EXPECT_EQ(getEnv("editor"), "lower");
  EXPECT_EQ(getEnv("EDIT"), "");
  EXPECT_EQ(getEnv("NOEQUALS"), "");
  EXPECT_EQ(getEnv("EMPTY"), "");
  EXPECT_EQ(getEnv(""), "");
  EXPECT_EQ(getEnv("LONG"), longValue.substr(0, 255));
}

TEST(Environment, ClockHonoursTz) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "UTC0", 1);
  EXPECT_EQ(localZoneAbbreviation(), "UTC");
  ::setenv("TZ", "ABC-3", 1);
  EXPECT_EQ(localZoneAbbreviation(), "ABC");
  const LocalTime now = localNow();
  EXPECT_GE(now.year, 2000);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.weekday >= 0 && now.weekday <= 6);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
}

TEST(Environment, TimeTexts) {
  const LocalTime t = {
      .year = 1992, .month = 11, .day = 3, .weekday = 2, .hour = 9, .minute = 3, .second = 7};
  EXPECT_EQ(timeText(t), "09:03:07");
  EXPECT_EQ(compactTimeText(t), "090307");
  const LocalTime late = {
      .year = 1992, .month = 11, .day = 3, .weekday = 2, .hour = 23, .minute = 59, .second = 58};
  EXPECT_EQ(timeText(late), "23:59:58");
  EXPECT_EQ(compactTimeText(late), "235958");
}

TEST(Environment, RandomBelowStaysInRangeAndCoversIt) {
  seedRandom();
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int n = randomBelow(10);
    ASSERT_TRUE(n >= 0 && n < 10) << n;
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(randomBelow(1), 0);
  EXPECT_EQ(randomBelow(0), 0);
}

}  // namespace
