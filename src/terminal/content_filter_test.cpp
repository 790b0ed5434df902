// Control bytes become stand-ins on every terminal charset, one cell each,
// and the letters of each charset pass untouched.
#include "terminal/content_filter.h"

#include <gtest/gtest.h>

namespace {

TEST(ContentFilter, ControlsBecomeStandIns) {
  struct Case {
    const char* text;
    TermCharset terminal;
    const char* shown;
  };
  const Case cases[] = {
      {"a\x1B]0;title\x07z", TermCharset::Utf8, "a\xEF\xBF\xBD]0;title\xEF\xBF\xBDz"},
      {"\x1B[6n\x08\x0C\x7F", TermCharset::EightBit, "?[6n???"},
      {"\t\r\n", TermCharset::Latin1, "???"},
      // C1 as a UTF-8 code point, and bytes that are not UTF-8
      {"\xC2\x9B"
       "6n \xC2\xA0 \x9B",
       TermCharset::Utf8,
       "\xEF\xBF\xBD"
       "6n \xC2\xA0 \xEF\xBF\xBD"},
      {"\xE6\x97", TermCharset::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\x80\x9F\xA0\xE4", TermCharset::Latin1, "??\xA0\xE4"},
      // 8bit: only the six that open a control string or sequence
      {"\x80\x90\x98\x9B\x9D\x9E\x9F\x84\xFF", TermCharset::EightBit, "\x80??????\x84\xFF"},
      // cp437: its letters stay, the six become ASCII letters
      {"\x84\x90\x98\x9B\x9D\x9E\x9F\x94", TermCharset::Cp437,
       "\x84"
       "EycYPf\x94"},
      {"J\xC3\xB6rg \xE6\x97\xA5", TermCharset::Utf8, "J\xC3\xB6rg \xE6\x97\xA5"},
      // printable ASCII is itself everywhere; the bytes either side of it are not
      {" Re: gold ~", TermCharset::Utf8, " Re: gold ~"},
      {" Re: gold ~", TermCharset::Cp437, " Re: gold ~"},
      {"\x1F gold ~\x7F", TermCharset::EightBit, "? gold ~?"},
      {"\x1F gold ~\x7F", TermCharset::Cp437, "? gold ~?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contentSafeText(c.text, c.terminal), c.shown) << c.text;
    EXPECT_TRUE(holdsControlBytes(c.text, c.terminal) || std::string(c.text) == c.shown) << c.text;
    EXPECT_FALSE(holdsControlBytes(contentSafeText(c.text, c.terminal), c.terminal)) << c.text;
  }
}

}  // namespace
