// The pager's rows: lines cut or wrapped, the short header, rot13 of the
// body only, and the count the status row's percent is taken of.
#include "reader/pager_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

/// Every row of the article bytes with that look, and the count of them.
std::vector<std::string> rowsOf(const std::string& bytes, PagerLook look) {
  test_support::ScratchDir scratch{"rows"};
  scratch.write("article", bytes);
  PagerRows rows;
  EXPECT_TRUE(openPagerRows(rows, scratch.path("article"), TermCharset::Utf8, look));
  std::vector<std::string> shown;
  while (!pagerRowsAtEnd(rows)) shown.push_back(nextPagerRow(rows));
  EXPECT_EQ(rows.taken, static_cast<int32_t>(shown.size()));
  closePagerRows(rows);
  EXPECT_EQ(countPagerRows(scratch.path("article"), TermCharset::Utf8, look),
            static_cast<int32_t>(shown.size()));
  return shown;
}

TEST(PagerRows, LongLinesAreCutOrWrappedInRowsOf79Cells) {
  const std::string x79(79, 'x');
  struct Case {
    std::string line;
    bool wrap;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"", true, {""}},
      {x79 + "  \t", true, {x79}},  // trailing blanks never make a row
      {x79 + "y", false, {std::string(78, 'x') + "<"}},
      {x79 + "y", true, {x79, "y"}},
      {std::string(158, 'z') + "end", true, {std::string(79, 'z'), std::string(79, 'z'), "end"}},
      {"ab\tc" + std::string(80, 'q'), true, {"ab      c" + std::string(70, 'q'), "qqqqqqqqqq"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screenRows(c.line, TermCharset::EightBit, c.wrap), c.rows)
        << c.line.size() << " wrap " << c.wrap;
  }
  // On UTF-8 a wrap keeps whole characters: a wide one that would take the
  // 79th and 80th cells goes to the next row.
  std::string wide;
  for (int i = 0; i < 41; ++i) wide += "\xe6\x97\xa5";
  const std::vector<std::string> rows = screenRows(wide, TermCharset::Utf8, true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], wide.substr(0, 39 * 3));
  EXPECT_EQ(rows[1], wide.substr(39 * 3));
}

TEST(PagerRows, ShortHeaderRot13AndWrapOverAWholeArticle) {
  const std::string article =
      "Path: a!b!c\n"
      "From: Bob <bob@example.org>\n"
      "Newsgroups: comp.misc,\n"
      "  sci.crypt\n"  // a continuation goes with its header
      "Message-ID: <1@x>\n"
      "References: <0@x>\n"
      "\t<00@x>\n"
      "subject: Hello World\n"
      "DATE: Mon, 5 Jun 1995\n"
      "\n"
      "Uryyb, Jbeyq! 123\n" +
      std::string(100, 'n') + "\n";
  PagerLook look;
  const std::vector<std::string> full = rowsOf(article, look);
  ASSERT_EQ(full.size(), 12u);
  EXPECT_EQ(full[0], "Path: a!b!c");
  EXPECT_EQ(full[11], std::string(78, 'n') + "<");

  look.shortHeaders = true;
  look.wrap = true;
  look.rot13 = true;
  EXPECT_EQ(
      rowsOf(article, look),
      (std::vector<std::string>{"From: Bob <bob@example.org>", "Newsgroups: comp.misc,",
                                "  sci.crypt", "subject: Hello World", "DATE: Mon, 5 Jun 1995", "",
                                "Hello, World! 123", std::string(79, 'a'), std::string(21, 'a')}));
  // An article that is only a header, and an empty one.
  EXPECT_EQ(rowsOf("Path: x\nSubject: s\n", look), std::vector<std::string>{"Subject: s"});
  EXPECT_EQ(rowsOf("", look), std::vector<std::string>{});
}

TEST(PagerRows, Rot13TwiceGivesTheTextBack) {
  const std::string text = "The Quick brown fox, 1993! \xc3\xa4 [az] {AZ} @`";
  EXPECT_EQ(rot13(text), "Gur Dhvpx oebja sbk, 1993! \xc3\xa4 [nm] {NM} @`");
  EXPECT_EQ(rot13(rot13(text)), text);
}

TEST(PagerRows, StatusTextGivesThePlaceAndFitsTheRow) {
  struct Case {
    int32_t shown, total;
    bool atEnd;
    std::string start;
  };
  const Case cases[] = {
      {22, 154, false, "-- 14% --"},
      {22, 22, true, "-- end --"},
      {153, 154, false, "-- 99% --"},
      {154, 154, false, "-- 99% --"},  // 100 only at the end
  };
  for (const Case& c : cases) {
    const std::string text = pagerStatusText(c.shown, c.total, c.atEnd);
    EXPECT_EQ(text.substr(0, c.start.size()), c.start) << text;
    EXPECT_LT(text.size(), 80u) << text;
  }
}

}  // namespace

TEST(PagerRows, SearchFindsTheFirstRowOfALineHoldingTheText) {
  test_support::ScratchDir scratch{"rows"};
  // The body is base64: the search reads lines as they are shown, decoded.
  scratch.write("article", "Subject: Orbit data\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                               std::string("b25lCk9SQklUIHR3bwp0aHJlZSBvcmJpdAo=") + "\r\n");
  const std::string path = scratch.path("article");
  struct Case {
    int32_t from;
    std::string text;
    long row;
  };
  const Case cases[] = {
      {0, "orbit", 0},       {1, "orbit", 4},    {5, "orbit", 5}, {6, "orbit", -1},
      {0, "ONE", 3},         {0, "b25l", -1},    {0, "", 0},      {3, "", 3},
      {0, "three orbit", 5}, {0, "orbit  ", -1}, {99, "one", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(findPagerRow(path, TermCharset::Utf8, PagerLook{}, c.from, c.text), c.row)
        << c.from << " " << c.text;
  EXPECT_EQ(findPagerRow(scratch.path("missing"), TermCharset::Utf8, PagerLook{}, 0, "x"), -1);

  // Wrapped and under the short header, rows are counted as shown: a word
  // that a wrap splits is found, at its line's first row.
  scratch.write("long", "Path: x\nSubject: s\n\n" + std::string(75, '-') + " needle\nneedle\n");
  const PagerLook look{true, true, false};
  EXPECT_EQ(findPagerRow(scratch.path("long"), TermCharset::Utf8, look, 0, "needle"), 2);
  EXPECT_EQ(findPagerRow(scratch.path("long"), TermCharset::Utf8, look, 3, "needle"), 4);
  EXPECT_EQ(findPagerRow(scratch.path("long"), TermCharset::Utf8, look, 0, "path"), -1);
}
