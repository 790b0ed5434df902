// Terminal charset names, the article charset rule, and conversions through
// iconv with their stand-ins.
#include "text/charset.h"

#include <gtest/gtest.h>

namespace {

TEST(Charset, SettingNamesReadInAnyCase) {
  struct Case {
    const char* name;
    bool known;
    TermCharset charset;
  };
  const Case cases[] = {
      {"utf-8", true, TermCharset::Utf8},       {"UTF8", true, TermCharset::Utf8},
      {"cp437", true, TermCharset::Cp437},      {"Latin-1", true, TermCharset::Latin1},
      {"latin1", true, TermCharset::Latin1},    {"8bit", true, TermCharset::EightBit},
      {"koi8-r", false, TermCharset::EightBit}, {"", false, TermCharset::EightBit},
  };
  for (const Case& c : cases) {
    TermCharset charset = TermCharset::EightBit;
    EXPECT_EQ(parseTermCharset(c.name, charset), c.known) << c.name;
    EXPECT_EQ(charset, c.charset) << c.name;
    if (c.known) {
      TermCharset again = TermCharset::Utf8;
      EXPECT_TRUE(parseTermCharset(termCharsetName(charset), again));
      EXPECT_EQ(again, charset);
    }
  }
}

TEST(Charset, Utf8IsCheckedStrictly) {
  EXPECT_TRUE(isValidUtf8("plain"));
  EXPECT_TRUE(isValidUtf8("J\xC3\xB6rg \xE6\x97\xA5 \xF0\x9F\x98\x80"));
  for (const char* bad : {"W\xE4tte", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97",
                          "\x9B", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
  }
}

TEST(Charset, ArticleCharsetIsDeclaredElseFoundFromTheBytes) {
  EXPECT_EQ(textCharsetOf("iso-8859-2", "\xB1"), "iso-8859-2");
  EXPECT_EQ(textCharsetOf("", "J\xC3\xB6rg"), "UTF-8");
  EXPECT_EQ(textCharsetOf("", "W\xE4tte"), "WINDOWS-1252");
  EXPECT_EQ(textCharsetOf("", "plain"), "US-ASCII");
  // "us-ascii" on 8-bit text, and a charset iconv does not know, are found
  // from the bytes.
  EXPECT_EQ(textCharsetOf("US-ASCII", "W\xE4tte"), "WINDOWS-1252");
  EXPECT_EQ(textCharsetOf("x-no-such-charset", "J\xC3\xB6rg"), "UTF-8");
}

TEST(Charset, ConvertsToEachTerminalCharset) {
  struct Case {
    const char* text;
    const char* charset;
    TermCharset terminal;
    const char* shown;
  };
  const Case cases[] = {
      {"Jon W\xE4tte", "", TermCharset::Utf8, "Jon W\xC3\xA4tte"},
      {"Jon W\xE4tte", "", TermCharset::Cp437, "Jon W\x84tte"},
      {"Jon W\xE4tte", "", TermCharset::Latin1, "Jon W\xE4tte"},
      {"Jon W\xE4tte", "", TermCharset::EightBit, "Jon W\xE4tte"},
      {"J\xC3\xB6rg", "", TermCharset::Cp437, "J\x94rg"},
      {"J\xC3\xB6rg", "", TermCharset::Utf8, "J\xC3\xB6rg"},
      {"J\xC3\xB6rg", "utf-8", TermCharset::EightBit, "J\xC3\xB6rg"},
      // windows-1252's quotes and euro; transliterated where there is no glyph
      {"\x93hi\x94 \x80", "", TermCharset::Utf8, "\xE2\x80\x9Chi\xE2\x80\x9D \xE2\x82\xAC"},
      {"\x93hi\x94 \x80", "", TermCharset::Cp437, "\"hi\" EUR"},
      {"\xE6\x97\xA5", "utf-8", TermCharset::Latin1, "?"},
      {"\xE6\x97\xA5", "utf-8", TermCharset::Cp437, "?"},
      // bytes that do not belong to the declared charset: one stand-in each
      {"a\xFF"
       "b",
       "utf-8", TermCharset::Cp437, "a?b"},
      {"a\x81z", "windows-1252", TermCharset::Utf8, "a\xEF\xBF\xBDz"},
      {"\xC4\xE9", "iso-8859-1", TermCharset::Utf8, "\xC3\x84\xC3\xA9"},
      {"\xA4", "iso-8859-15", TermCharset::Utf8, "\xE2\x82\xAC"},
      {"\x1B$B$3$s\x1B(B", "iso-2022-jp", TermCharset::Utf8, "\xE3\x81\x93\xE3\x82\x93"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convertForTerminal(c.text, c.charset, c.terminal), c.shown)
        << c.text << " from " << c.charset << " to " << termCharsetName(c.terminal);
  }
}

TEST(Charset, MimeNamesOfWhatACallerWrote) {
  EXPECT_EQ(mimeCharsetName(TermCharset::Utf8, false), "UTF-8");
  EXPECT_EQ(mimeCharsetName(TermCharset::Cp437, true), "IBM437");
  EXPECT_EQ(mimeCharsetName(TermCharset::Latin1, true), "ISO-8859-1");
  EXPECT_EQ(mimeCharsetName(TermCharset::EightBit, true), "UTF-8");
  EXPECT_EQ(mimeCharsetName(TermCharset::EightBit, false), "windows-1252");
}

}  // namespace
