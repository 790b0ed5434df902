// The MIME lines of a reply: added for 8-bit text, at the end of the
// header, naming the caller's charset; never for ASCII, never twice. The
// header lines as they are sent: encoded words, a UUCP path in To:.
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

TEST(ReplyMime, HeaderLinesAreSentAsAStrictReceiverParsesThem) {
  std::string nineteen;  // as many encoded bytes as one word holds
  for (int i = 0; i < 19; ++i) nineteen += "=E9";
  struct Case {
    const char* line;
    TermCharset charset;
    Lines sent;
  } cases[] = {
      // ASCII stays as it is, a UUCP path in To: does not
      {"Subject: Re: widgets", TermCharset::Utf8, {"Subject: Re: widgets"}},
      {"To: bob@far.example.com (Bob Jones)",
       TermCharset::Utf8,
       {"To: bob@far.example.com (Bob Jones)"}},
      {"To: uabdpo.dpo.uab.edu!gila005 (Stephen Holland)",
       TermCharset::Utf8,
       {"To: gila005@uabdpo.dpo.uab.edu (Stephen Holland)"}},
      {"To: hub!far!bob", TermCharset::Utf8, {"To: far!bob@hub.uucp"}},
      {"From: a!b (not a To: line)", TermCharset::Utf8, {"From: a!b (not a To: line)"}},
      // unstructured text: from the first 8-bit word to the last
      {"Subject: Re: caf\xe9 au lait",
       TermCharset::Latin1,
       {"Subject: Re: =?ISO-8859-1?Q?caf=E9?= au lait"}},
      {"Subject: J\xc3\xb6rg and W\xc3\xa4tte",
       TermCharset::Utf8,
       {"Subject: =?UTF-8?Q?J=C3=B6rg_and_W=C3=A4tte?="}},
      // raw Latin-1 on a UTF-8 terminal is not UTF-8
      {"Subject: caf\xe9", TermCharset::Utf8, {"Subject: =?windows-1252?Q?caf=E9?="}},
      {"Subject: caf\x82", TermCharset::Cp437, {"Subject: =?IBM437?Q?caf=82?="}},
      // addresses: the comment or the name only
      {"To: jose@x.es (Jos\xe9 P\xe9rez)",
       TermCharset::Latin1,
       {"To: jose@x.es (=?ISO-8859-1?Q?Jos=E9_P=E9rez?=)"}},
      {"From: Jos\xe9 <jose@x.es>",
       TermCharset::Latin1,
       {"From: =?ISO-8859-1?Q?Jos=E9?= <jose@x.es>"}},
      {"To: a!jos\xe9 (Jos\xe9)",
       TermCharset::Latin1,
       {"To: jos\xe9@a.uucp (=?ISO-8859-1?Q?Jos=E9?=)"}},
      // a long encoded subject is folded at its blanks
      {"Subject: \xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9",
       TermCharset::Latin1,
       {"Subject:", " =?ISO-8859-1?Q?" + nineteen + "?=", " =?ISO-8859-1?Q?=E9?="}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(headerLinesToSend(c.line, c.charset), c.sent) << c.line;
    for (const std::string& line : headerLinesToSend(c.line, c.charset))
      EXPECT_LE(line.size(), FoldWidth) << line;
  }
}

}  // namespace
