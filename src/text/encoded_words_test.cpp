// Encoded words decoded for the screen: both encodings, the blank rule
// between words, words split inside a character, and what stays as it is.
#include "text/encoded_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EncodedWords, DecodedAndConverted) {
  struct Case {
    const char* raw;
    TermCharset terminal;
    const char* shown;
  };
  const Case cases[] = {
      {"=?UTF-8?Q?J=C3=B6rg?= <j@example.com>", TermCharset::Utf8, "J\xC3\xB6rg <j@example.com>"},
      {"=?UTF-8?Q?J=C3=B6rg?= <j@example.com>", TermCharset::Cp437, "J\x94rg <j@example.com>"},
      {"=?iso-8859-1?q?Jon_W=E4tte?=", TermCharset::Utf8, "Jon W\xC3\xA4tte"},
      {"=?utf-8?b?SsO2cmc=?=", TermCharset::Latin1, "J\xF6rg"},
      {"=?UTF-8*en?Q?Hi?=", TermCharset::Utf8, "Hi"},
      // blanks between encoded words go; blanks beside plain text stay
      {"=?UTF-8?Q?a?= =?UTF-8?Q?b?=", TermCharset::Utf8, "ab"},
      {"=?UTF-8?Q?a?=\t =?ISO-8859-1?Q?b?=", TermCharset::Utf8, "ab"},
      {"Re: =?UTF-8?Q?a?= x =?UTF-8?Q?b?=", TermCharset::Utf8, "Re: a x b"},
      {"=?UTF-8?Q?a_?= =?UTF-8?Q?_b?=", TermCharset::Utf8, "a  b"},
      // one UTF-8 character split over two words
      {"=?UTF-8?B?SsM=?= =?UTF-8?B?tnJn?=", TermCharset::Utf8, "J\xC3\xB6rg"},
      // on 8bit the decoded bytes are sent as they are
      {"=?UTF-8?Q?J=C3=B6rg?=", TermCharset::EightBit, "J\xC3\xB6rg"},
      // left as they are: unknown charset, unknown encoding, malformed words
      {"=?x-unknown?Q?a?=", TermCharset::Utf8, "=?x-unknown?Q?a?="},
      {"=?UTF-8?X?a?=", TermCharset::Utf8, "=?UTF-8?X?a?="},
      {"=?UTF-8?Q?a b?=", TermCharset::Utf8, "=?UTF-8?Q?a b?="},
      {"=?UTF-8?Q?cut", TermCharset::Utf8, "=?UTF-8?Q?cut"},
      {"=??Q?a?=", TermCharset::Utf8, "=??Q?a?="},
      // raw 8-bit text around words is read by the bytes' rule
      {"W\xE4tte =?UTF-8?Q?J=C3=B6rg?=", TermCharset::Utf8, "W\xC3\xA4tte J\xC3\xB6rg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeHeaderValue(c.raw, c.terminal), c.shown) << c.raw;
  }
}

}  // namespace

namespace {

TEST(EncodedWords, EightBitTextBecomesWordsThatDecodeBack) {
  struct Case {
    std::string text;
    const char* charset;
    bool utf8;
    std::vector<std::string> words;  ///< empty: only the round trip and the lengths are checked
  };
  const Case cases[] = {
      {"Jos\xE9 P\xE9rez", "ISO-8859-1", false, {"=?ISO-8859-1?Q?Jos=E9_P=E9rez?="}},
      {"J\xC3\xB6rg (x)", "UTF-8", true, {"=?UTF-8?Q?J=C3=B6rg_=28x=29?="}},
      {"a_b=c?d", "UTF-8", true, {"=?UTF-8?Q?a=5Fb=3Dc=3Fd?="}},
      {"", "UTF-8", true, {}},
      // long texts: several words, none past 75 characters, none splitting
      // a UTF-8 character
      {std::string(60, 'x') + "\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6", "UTF-8", true, {}},
      {std::string(200, '\xE9'), "ISO-8859-1", false, {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> words = encodeWords(c.text, c.charset, c.utf8);
    if (!c.words.empty()) {
      EXPECT_EQ(words, c.words) << c.text;
    }
    std::string joined;
    for (const std::string& word : words) {
      EXPECT_LE(word.size(), MaxEncodedWord) << word;
      EXPECT_EQ(decodeHeaderValue(word, TermCharset::EightBit).empty(), false) << word;
      if (c.utf8) {
        EXPECT_TRUE(isValidUtf8(decodeHeaderValue(word, TermCharset::EightBit))) << word;
      }
      joined += (joined.empty() ? "" : " ") + word;
    }
    EXPECT_EQ(decodeHeaderValue(joined, TermCharset::EightBit), c.text) << joined;
  }
}

}  // namespace
