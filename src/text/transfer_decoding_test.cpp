// Quoted-printable, base64 and the Q encoding, with the malformed input that
// posting programs produce.
#include "text/transfer_decoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TransferDecoding, QuotedPrintableBodies) {
  struct Case {
    const char* encoded;
    const char* decoded;
  };
  const Case cases[] = {
      {"a=3Db\n", "a=b\n"},
      {"soft=\nbreak\n", "softbreak\n"},
      {"soft= \r\nbreak\r\n", "softbreak\n"},
      {"trailing blanks   \nnext", "trailing blanks\nnext"},
      {"J=C3=B6rg =e4\n", "J\xC3\xB6rg \xE4\n"},
      {"bad =G1 and =4", "bad =G1 and =4"},
      {"ends in =", "ends in "},
      {"=\n=\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeQuotedPrintable(c.encoded), c.decoded) << c.encoded;
}

TEST(TransferDecoding, Base64Bodies) {
  struct Case {
    const char* encoded;
    const char* decoded;
  };
  const Case cases[] = {
      {"aGVsbG8gd29ybGQ=\n", "hello world"},
      {"aGVs\r\nbG8=\n", "hello"},
      {"aGVsbG8", "hello"},
      {"aG VsbG8*!", "hello"},
      {"aGk=trailing", "hi"},
      {"a", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeBase64(c.encoded), c.decoded) << c.encoded;
}

TEST(TransferDecoding, QEncodedWords) {
  EXPECT_EQ(decodeQEncoding("J=C3=B6rg_W=E4tte"), "J\xC3\xB6rg W\xE4tte");
  EXPECT_EQ(decodeQEncoding("a=5Fb=zz="), "a_b=zz=");
}

}  // namespace
