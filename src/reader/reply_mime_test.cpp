// The MIME lines of a reply: added for 8-bit text, at the end of the
// header, naming the caller's charset; never for ASCII, never twice.
#include "reader/reply_mime.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(ReplyMime, EightBitTextIsDeclared) {
  const Lines ascii = {"To: a@b", "Subject: x", "", "plain"};
  EXPECT_EQ(withMimeHeaders(ascii, TermCharset::Utf8), ascii);
  EXPECT_EQ(withMimeHeaders({"To: a@b", "", "J\xc3\xb6rg"}, TermCharset::Utf8),
            (Lines{"To: a@b", "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
                   "Content-Transfer-Encoding: 8bit", "", "J\xc3\xb6rg"}));
  EXPECT_EQ(withMimeHeaders({"To: a@b", "", "J\x94rg"}, TermCharset::Cp437)[2],
            "Content-Type: text/plain; charset=IBM437");
  EXPECT_EQ(withMimeHeaders({"To: a@b", "", "W\xe4tte"}, TermCharset::EightBit)[2],
            "Content-Type: text/plain; charset=windows-1252");
  EXPECT_EQ(withMimeHeaders({"To: a@b", "", "J\xc3\xb6rg"}, TermCharset::EightBit)[2],
            "Content-Type: text/plain; charset=UTF-8");
  // A header the user wrote is kept; a reply without a body gets the lines last.
  const Lines own = {"To: a@b", "Content-Type: text/plain; charset=koi8-r", "", "\xc1"};
  EXPECT_EQ(withMimeHeaders(own, TermCharset::EightBit), own);
  EXPECT_EQ(withMimeHeaders({"Subject: \xe4"}, TermCharset::Latin1).size(), 4u);
}

}  // namespace
