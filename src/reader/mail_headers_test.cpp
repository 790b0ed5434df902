#include "reader/mail_headers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "config/site_config.h"

namespace {

LocalTime makeTime(int year, int month, int day, int weekday, int hour, int minute, int second) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.weekday = weekday;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// Sets the configuration values the makers read and puts the old ones back.
struct ConfigGuard {
  SiteConfig saved = siteConfig;
  ConfigGuard() {
    siteConfig.timeZone = "MST";
    siteConfig.nodeName = "node";
    siteConfig.uucpName = "home.site.org";
    siteConfig.wafVersion = "1.64";
  }
  ~ConfigGuard() { siteConfig = saved; }
};

TEST(MailHeaders, DateHasAFourDigitYearAndANumericOffset) {
  LocalTime christmasEve{2026, 12, 24, 4, 22, 6, 49};
  LocalTime newYear{2027, 1, 1, 5, 0, 0, 5};
  struct Case {
    const LocalTime& time;
    int offset;
    const char* expected;
  } cases[] = {
      {christmasEve, 0, "Thu, 24 Dec 2026 22:06:49 +0000"},
      {christmasEve, -300, "Thu, 24 Dec 2026 22:06:49 -0500"},  // EST5EDT in winter
      {christmasEve, 60, "Thu, 24 Dec 2026 22:06:49 +0100"},    // CET
      {newYear, -210, "Fri, 1 Jan 2027 00:00:05 -0330"},        // Newfoundland
      {newYear, 345, "Fri, 1 Jan 2027 00:00:05 +0545"},         // Nepal
  };
  for (const Case& c : cases) {
    LocalTime time = c.time;
    time.utcOffsetMinutes = c.offset;
    EXPECT_EQ(rfc5322Date(time), c.expected);
  }
}

TEST(MailHeaders, CommentQuotesParenthesesAndBackslashes) {
  EXPECT_EQ(quotedComment("Bob Jones"), "(Bob Jones)");
  EXPECT_EQ(quotedComment("\"Tricia Porth (202"), "(\"Tricia Porth \\(202)");
  EXPECT_EQ(quotedComment("a) b\\c("), "(a\\) b\\\\c\\()");
  EXPECT_EQ(quotedComment(""), "()");
}

TEST(MailHeaders, HeaderSafeTurnsEveryControlByteIntoABlank) {
  EXPECT_EQ(headerSafe(std::string("a\rb\nc\x1a"
                                   "d\x1b[2Je\tf\x7fg\0h",
                                   18)),
            "a b c d [2Je f g h");
  EXPECT_EQ(headerSafe("caf\xc3\xa9 ok"), "caf\xc3\xa9 ok");  // 8-bit bytes are not controls
}

}  // namespace

TEST(MailHeaders, DayAndMonthNames) {
  EXPECT_EQ(dayName(makeTime(1992, 9, 6, 0, 0, 0, 0)), "Sunday");
  EXPECT_EQ(dayName(makeTime(1992, 9, 12, 6, 0, 0, 0)), "Saturday");
  EXPECT_EQ(monthName(makeTime(1992, 1, 1, 3, 0, 0, 0)), "January");
  EXPECT_EQ(monthName(makeTime(1992, 9, 1, 3, 0, 0, 0)), "September");
  EXPECT_EQ(monthName(makeTime(1992, 12, 1, 3, 0, 0, 0)), "December");
}

TEST(MailHeaders, MailDateText) {
  ConfigGuard guard;
  struct Case {
    LocalTime when;
    const char* text;
  } cases[] = {
      {makeTime(1992, 11, 3, 2, 14, 5, 9), "Tue, 3 Nov 92 14:05:09 MST"},
      {makeTime(2005, 9, 25, 0, 0, 0, 0), "Sun, 25 Sep 05 00:00:00 MST"},
      {makeTime(2000, 1, 1, 6, 23, 59, 59), "Sat, 1 Jan 00 23:59:59 MST"},
  };
  for (const Case& c : cases) EXPECT_EQ(mailDateText(c.when), c.text);
  siteConfig.timeZone = "";
  EXPECT_EQ(mailDateText(makeTime(1992, 11, 3, 2, 14, 5, 9)), "Tue, 3 Nov 92 14:05:09 ");
}

// The three random characters differ per call; everything around them is
// fixed, and they must be digit, letter, digit.
TEST(MailHeaders, MessageIdText) {
  ConfigGuard guard;
  seedRandom();
  struct Case {
    LocalTime when;
    const char* head;  // up to and including the second "."
    const char* tail;  // from the third "." on
  } cases[] = {
      {makeTime(1992, 11, 3, 2, 14, 5, 9), "<921103.140509.", ".vantrel.w164w@node>"},
      {makeTime(2005, 2, 7, 1, 1, 2, 3), "<50207.010203.", ".vantrel.w164w@node>"},
  };
  for (const Case& c : cases) {
    std::string id = messageIdText(c.when);
    std::string head = c.head, tail = c.tail;
    ASSERT_EQ(id.size(), head.size() + 3 + tail.size()) << id;
    EXPECT_EQ(id.substr(0, head.size()), head);
    EXPECT_EQ(id.substr(head.size() + 3), tail);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(id[head.size()])));
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(id[head.size() + 1])));
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(id[head.size() + 2])));
  }
  siteConfig.wafVersion = "2.01";
  std::string id = messageIdText(makeTime(1992, 11, 3, 2, 14, 5, 9));
  EXPECT_NE(id.find(".vantrel.w201w@node>"), std::string::npos) << id;
}

TEST(MailHeaders, RandomCharactersCoverTheirRanges) {
  seedRandom();
  std::set<char> digits, letters;
  for (int i = 0; i < 5000; ++i) {
    char d = randomDigit();
    ASSERT_TRUE(d >= '0' && d <= '9') << int(d);
    digits.insert(d);
    char l = randomLetter();
    ASSERT_TRUE((l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z')) << int(l);
    letters.insert(l);
  }
  EXPECT_EQ(digits.size(), 10u);
  EXPECT_EQ(letters.size(), 52u);
}

TEST(MailHeaders, DestinationHost) {
  ConfigGuard guard;
  struct Case {
    const char* address;
    const char* host;
  } cases[] = {
      {"a!b!user", "b"},
      {"gate!user", "gate"},
      {"uunet.uu.net!b.c.d!user", "b"},
      {"a!b!user@far.host.com", "b"},  // a path wins over "@"
      {"user%inner.site.edu@relay.com", "inner"},
      {"user%inner", "inner"},
      {"user@host.domain.com", "host"},
      {"user@single", "single"},
      {"localuser", "home"},  // uucpName up to its first "."
      {"", "home"},
      {"!user", ""},
      {"a!", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(destinationHost(c.address), c.host) << c.address;
}

TEST(MailValues, InternetAddress) {
  struct Case {
    const char* address;
    const char* internet;
  } cases[] = {
      {"uabdpo.dpo.uab.edu!gila005", "gila005@uabdpo.dpo.uab.edu"},
      {"hub!far!bob", "far!bob@hub.uucp"},
      {"bob@far.example.com", "bob@far.example.com"},
      {"a!b@far.example.com", "a!b@far.example.com"},  // "@" already routes it
      {"user%inner", "user%inner"},
      {"localuser", "localuser"},
      {"!user", "!user"},
      {"a!", "a!"},
  };
  for (const Case& c : cases) EXPECT_EQ(internetAddress(c.address), c.internet) << c.address;
}
