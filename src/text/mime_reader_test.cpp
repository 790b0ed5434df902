// What the pager shows of MIME articles: encoded bodies, charsets, the
// multipart listing, and the header and parameter readers under it.
#include "text/mime_reader.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(MimeReader, HeadersAndParameters) {
  std::string_view block =
      "From: a@b\nContent-Type: multipart/mixed;\n\tboundary=\"=_x; "
      "y\"\ncontent-transfer-encoding: Base64\n";
  EXPECT_EQ(mimeHeaderValue(block, "Content-Type"), "multipart/mixed; boundary=\"=_x; y\"");
  EXPECT_EQ(mimeHeaderValue(block, "content-transfer-encoding"), "Base64");
  EXPECT_EQ(mimeHeaderValue(block, "subject"), "");
  EXPECT_EQ(mimeParameter("text/plain; charset=ISO-8859-1; format=flowed", "charset"),
            "ISO-8859-1");
  EXPECT_EQ(mimeParameter("x; name=\"a \\\"b\\\";c\"; charset=utf-8", "charset"), "utf-8");
  EXPECT_EQ(mimeParameter("x; name=\"a \\\"b\\\";c\"", "name"), "a \"b\";c");
  ContentType type = parseContentType("TEXT/Plain ; Charset=\"us-ascii\"");
  EXPECT_EQ(type.type, "text");
  EXPECT_EQ(type.subtype, "plain");
  EXPECT_EQ(type.charset, "us-ascii");
  // Not a media type, or a half that trims to nothing: text/plain.
  for (const char* value : {"garbage", "/plain", "text/", "\r\r/plain", "text/ \t\r"}) {
    ContentType bad = parseContentType(value);
    EXPECT_EQ(bad.type + "/" + bad.subtype, "text/plain") << value;
  }
}

TEST(MimeReader, SinglePartBodies) {
  struct Case {
    const char* article;
    TermCharset terminal;
    Lines shown;
  };
  const Case cases[] = {
      {"Subject: x\n\nplain\n\nbody\n", TermCharset::Utf8, {"plain", "", "body"}},
      {"Content-Transfer-Encoding: quoted-printable\n\nx =3D y=\nz\n",
       TermCharset::Utf8,
       {"x = yz"}},
      {"Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
       "quoted-printable\n\n"
       "W=E4tte\n",
       TermCharset::Utf8,
       {"W\xC3\xA4tte"}},
      {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
       "SsO2cmcKbGluZSAy\n",
       TermCharset::Cp437,
       {"J\x94rg", "line 2"}},
      {"Subject: x\r\n\r\nW\xE4tte\r\n", TermCharset::Utf8, {"W\xC3\xA4tte"}},
      {"Content-Type: application/zip; name=a.zip\nContent-Transfer-Encoding: base64\n\n"
       "AAAA\n",
       TermCharset::Utf8,
       {"[part 1: application/zip \"a.zip\", 3 bytes]"}},
      {"Subject: only headers\n", TermCharset::Utf8, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bodyDisplayLines(c.article, c.terminal), c.shown) << c.article;
}

TEST(MimeReader, MultipartShowsTheFirstTextPartAndListsTheRest) {
  std::string image(34 * 1024 * 4 / 3, 'A');
  std::string article =
      "Content-Type: multipart/mixed; boundary=\"b1\"\n\npreamble\n--b1\n"
      "Content-Type: multipart/alternative; boundary=b2\n\n--b2\n"
      "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
      "Gr=C3=BC=C3=9Fe\n--b2\nContent-Type: text/html\n\n<p>Gr&uuml;&szlig;e</p>\n--b2--\n"
      "--b1\nContent-Type: image/png\nContent-Disposition: attachment; filename=\"photo.png\"\n"
      "Content-Transfer-Encoding: base64\n\n" +
      image + "\n--b1  \nContent-Type: text/plain\n\nsecond text\n--b1--\nepilogue\n";
  EXPECT_EQ(bodyDisplayLines(article, TermCharset::Utf8),
            (Lines{"Gr\xC3\xBC\xC3\x9F"
                   "e",
                   "[part 2: text/html, 23 bytes]", "[part 3: image/png \"photo.png\", 34 KB]",
                   "[part 4: text/plain, 11 bytes]"}));
  // A multipart whose closing line is missing runs to the end.
  EXPECT_EQ(bodyDisplayLines("Content-Type: multipart/mixed; boundary=q\n\n--q\n\ntext\n",
                             TermCharset::Utf8),
            (Lines{"text"}));
}

}  // namespace
