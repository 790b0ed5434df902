// The text and number rules that file formats and comparisons depend on.
#include "base/string_utils.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>

namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

}  // namespace

TEST(StringUtils, TrimRemovesOnlySpacesAndTabsAtTheirEnd) {
  EXPECT_EQ(trimLeft("\t  a b "), "a b ");
  EXPECT_EQ(trimRight("\t  a b "), "\t  a b");
  EXPECT_EQ(trimLeft(" \t \t"), "");
  EXPECT_EQ(trimRight(" \t \t"), "");
  EXPECT_EQ(trimLeft(""), "");
  EXPECT_EQ(trimBoth("\t  a b \t"), "a b");
  EXPECT_EQ(trimBoth(" \t \t"), "");
  EXPECT_EQ(trimBoth(""), "");
  EXPECT_EQ(blanksTrimmed(" \t key\t"), "key");
  EXPECT_EQ(blanksTrimmed(" \t "), "");
  // Other white space is not a blank.
  EXPECT_EQ(trimLeft("\r\n x"), "\r\n x");
  EXPECT_EQ(trimRight("x \f"), "x \f");
  EXPECT_EQ(trimBoth("\r x \f"), "\r x \f");
  EXPECT_EQ(trimRight(std::string("x\0", 2)), std::string("x\0", 2));
}

TEST(StringUtils, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(lowerCase("NET_User1"), "net_user1");
  // Accented letters (code page bytes above 127) and the neighbours of the
  // letter ranges stay as they are.
  EXPECT_EQ(lowerCase("@[\x8e\xc4Z"), "@[\x8e\xc4z");
}

TEST(StringUtils, ContainsIgnoringCaseFoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view text, part;
    bool held;
  };
  const Case cases[] = {
      {"Space FAQ 06/15", "faq", true},
      {"Space FAQ 06/15", "SPACE faq 06", true},
      {"Space FAQ 06/15", "06/15", true},
      {"Space FAQ 06/15", "15 ", false},   // past the end
      {"Space FAQ 06/15", "FAQS", false},  //
      {"Henry Spencer", "", true},         // an empty part is everywhere
      {"", "x", false},                    //
      {"Ab", "abc", false},                // longer than the text
      {"@[`{", "`[", false},               // the neighbours of the letters are not folded
      {"@[`{", "[`", true},                //
      {"J\xfcrgen", "J\xfcR", true},       // an 8-bit byte matches itself
      {"J\xfcrgen", "J\xdcr", false},      // and never its other-case letter
      {std::string_view("a\0b", 3), std::string_view("\0B", 2), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(containsIgnoringCase(c.text, c.part), c.held) << c.text << " / " << c.part;
}

TEST(StringUtils, CharacterReplacements) {
  EXPECT_EQ(slashesToBackslashes("c:/waffle/spool\\x"), "c:\\waffle\\spool\\x");
  EXPECT_EQ(underscoresToSpaces("John_Q._Public__"), "John Q. Public  ");
}

TEST(StringUtils, StripQuotesRemovesOnePairOnly) {
  const TextCase cases[] = {
      {"\"", ""},     {"", ""},       {"x", "x"},
      {"\"x\"", "x"}, {"\"\"", ""},   {"\"\"x\"\"", "\"x\""},
      {"\"x", "\"x"}, {"x\"", "x\""}, {"\"d:/news\"", "d:/news"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(stripQuotes(c.input), c.expected) << "[" << c.input << "]";
}

TEST(StringUtils, TextToIntGrammar) {
  struct Case {
    std::string text;
    int16_t expected;
  };
  const Case cases[] = {
      {"42", 42},
      {"  42", 42},
      {"42 ", 0},
      {"+7", 7},
      {"-1", -1},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"", 0},
      {"4a", 0},
      {"\t42", 0},
      {"-", 0},
      {"$", 0},
      {"+", 0},
      {" ", 0},
      {"- 1", 0},
      {"+-1", 0},
      {"0x1F", 0},
      {"32767", 32767},
      {"-32768", -32768},
      // The 32-bit value is cut to its low 16 bits.
      {"40000", static_cast<int16_t>(40000 - 65536)},
      {"65536", 0},
      {"65537", 1},
      {"$FFFF", -1},
      {"$FFFFFFFF", -1},
      {"2147483647", -1},
      // Beyond the 32-bit range spells no number.
      {"2147483648", 0},
      {"-2147483648", 0},
      {"$100000000", 0},
      {"99999999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(textToInt(c.text), c.expected) << "[" << c.text << "]";
}

TEST(StringUtils, TextToArticleNumberKeepsThirtyTwoBits) {
  struct Case {
    std::string text;
    int32_t expected;
  };
  const Case cases[] = {
      {"40000", 40000},
      {"  180123", 180123},
      {"-5", -5},
      {"$7FFFFFFF", INT32_MAX},
      {"2147483647", INT32_MAX},
      {"-$80000000", INT32_MIN},
      {"$80000000", 0},
      {"$FFFFFFFF", 0},
      {"2147483648", 0},
      {"180123 ", 0},
      {"12x", 0},
      {"", 0},
      {"\t7", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(textToArticleNumber(c.text), c.expected) << "[" << c.text << "]";
}

TEST(StringUtils, FileNameNumberIsWhollyDecimal) {
  struct Case {
    std::string name;
    int32_t expected;
  };
  const Case cases[] = {
      {"121", 121},      {"180123", 180123},
      {"  121", 121},    {"\t121", 121},
      {"0042", 42},      {"2147483647", INT32_MAX},
      {"2147483648", 0}, {"99999999999", 0},
      {"121 ", 0},       {"121.bak", 0},
      {"+121", 0},       {"-1", 0},
      {"$1F", 0},        {"", 0},
      {"   ", 0},        {".overview", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fileNameNumber(c.name), c.expected) << "[" << c.name << "]";
}

TEST(StringUtils, FileNameNumberOfEveryByteAtEveryPlace) {
  // Names up to 8 characters are read as one word: every byte value at
  // every place of names of 1 to 10 characters, against from_chars on the
  // name without its leading blanks.
  const auto expected = [](std::string_view name) -> int32_t {
    while (!name.empty() && (name[0] == ' ' || name[0] == '\t')) name.remove_prefix(1);
    uint64_t value = 0;
    const char* end = name.data() + name.size();
    const auto [at, error] = std::from_chars(name.data(), end, value);
    if (name.empty() || error != std::errc() || at != end || value > INT32_MAX) return 0;
    return static_cast<int32_t>(value);
  };
  for (const std::string base : {"7", "2147483647", "2147483648", "99999999", "10000000"}) {
    for (std::size_t length = 1; length <= base.size(); ++length) {
      for (std::size_t place = 0; place < length; ++place) {
        for (int byte = 0; byte < 256; ++byte) {
          std::string name = base.substr(0, length);
          name[place] = static_cast<char>(byte);
          ASSERT_EQ(fileNameNumber(name), expected(name)) << "[" << name << "]";
        }
      }
    }
  }
}

TEST(StringUtils, BoundedDecimals) {
  constexpr int64_t Max32 = 2147483647;
  int64_t value = -1;
  EXPECT_TRUE(parseDecimal("0", Max32, value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(parseDecimal("2147483647", Max32, value));
  EXPECT_EQ(value, Max32);
  for (const char* bad :
       {"", "2147483648", "-1", "+1", " 1", "1 ", "1e3", "0x10", "99999999999999999999"})
    EXPECT_FALSE(parseDecimal(bad, Max32, value)) << bad;
  EXPECT_TRUE(parseDecimal("9223372036854775807", INT64_MAX, value));
  EXPECT_FALSE(parseDecimal("9223372036854775808", INT64_MAX, value));
}

TEST(StringUtils, IntToTextAndMinMax) {
  EXPECT_EQ(intToText(0), "0");
  EXPECT_EQ(intToText(-12), "-12");
  EXPECT_EQ(intToText(32767), "32767");
  EXPECT_EQ(intToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(maxInt(-1, -5), -1);
  EXPECT_EQ(maxInt(3, 9), 9);
}

TEST(StringUtils, ZeroPadded) {
  struct Case {
    int16_t n;
    int width;
    const char* text;
  } cases[] = {
      {7, 2, "07"},  {123, 2, "123"},       {0, 4, "0000"}, {-5, 4, "00-5"},
      {42, 0, "42"}, {-32768, 3, "-32768"}, {0, 0, "0"},    {32767, 7, "0032767"},
  };
  for (const Case& c : cases) EXPECT_EQ(zeroPadded(c.n, c.width), c.text) << c.n << "," << c.width;
}

TEST(StringUtils, DropFirstAndStripOneRe) {
  EXPECT_EQ(dropFirst("abc", 1), "bc");
  EXPECT_EQ(dropFirst("abc", 3), "");
  EXPECT_EQ(dropFirst("abc", 5), "");
  EXPECT_EQ(dropFirst("abc", 0), "abc");
  EXPECT_EQ(dropFirst("", 2), "");
  const TextCase cases[] = {
      {"Re: Re: x", "Re: x"}, {"RE: x", "RE: x"}, {"re: x", "re: x"}, {"Re:x", "Re:x"},
      {"Re: ", ""},           {"Re:", "Re:"},     {"", ""},           {" Re: x", " Re: x"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(stripOneRe(c.input), c.expected) << "[" << c.input << "]";
}

TEST(StringUtils, LineSafeBlanksTheBytesThatEndALineOrAFile) {
  const std::string raw(
      "a\0b\nc\rd\x1a"
      "e\tf\x1b",
      12);
  EXPECT_TRUE(holdsLineBreaker(raw));
  EXPECT_EQ(lineSafe(raw), "a b c d e\tf\x1b");  // other control bytes are the header writer's
  EXPECT_FALSE(holdsLineBreaker("plain \t text"));
  EXPECT_EQ(lineSafe(""), "");
}

TEST(StringUtils, BlankSeparatedWords) {
  EXPECT_EQ(blankSeparatedWords(" -g\tC  -I /etc/x "),
            (std::vector<std::string>{"-g", "C", "-I", "/etc/x"}));
  EXPECT_TRUE(blankSeparatedWords(" \t ").empty());
  EXPECT_EQ(blankSeparatedWords("\"a b\""), (std::vector<std::string>{"\"a", "b\""}));
}
