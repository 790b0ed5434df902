// The mail header texts receivers parse: dates with numeric offsets, quoted
// comments, header values without control bytes.
#include "reader/rfc5322.h"

#include <gtest/gtest.h>

namespace {

TEST(Rfc5322, DateHasAFourDigitYearAndANumericOffset) {
  LocalTime christmasEve{2026, 12, 24, 4, 22, 6, 49};
  LocalTime newYear{2027, 1, 1, 5, 0, 0, 5};
  struct Case {
    const LocalTime& time;
    int offset;
    const char* expected;
  } cases[] = {
      {christmasEve, 0, "Thu, 24 Dec 2026 22:06:49 +0000"},
      {christmasEve, -300, "Thu, 24 Dec 2026 22:06:49 -0500"},    // EST5EDT in winter
      {christmasEve, 60, "Thu, 24 Dec 2026 22:06:49 +0100"},      // CET
      {newYear, -210, "Fri, 1 Jan 2027 00:00:05 -0330"},          // Newfoundland
      {newYear, 345, "Fri, 1 Jan 2027 00:00:05 +0545"},           // Nepal
  };
  for (const Case& c : cases) EXPECT_EQ(rfc5322Date(c.time, c.offset), c.expected);
}

TEST(Rfc5322, CommentQuotesParenthesesAndBackslashes) {
  EXPECT_EQ(quotedComment("Bob Jones"), "(Bob Jones)");
  EXPECT_EQ(quotedComment("\"Tricia Porth (202"), "(\"Tricia Porth \\(202)");
  EXPECT_EQ(quotedComment("a) b\\c("), "(a\\) b\\\\c\\()");
  EXPECT_EQ(quotedComment(""), "()");
}

TEST(Rfc5322, HeaderSafeTurnsEveryControlByteIntoABlank) {
  EXPECT_EQ(headerSafe(std::string("a\rb\nc\x1a" "d\x1b[2Je\tf\x7fg\0h", 18)), "a b c d [2Je f g h");
  EXPECT_EQ(headerSafe("caf\xc3\xa9 ok"), "caf\xc3\xa9 ok");  // 8-bit bytes are not controls
}

}  // namespace
