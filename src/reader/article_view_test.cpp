// The pager's view of an article: decoded header lines, a plain body read a
// line at a time in its charset, a MIME body decoded whole.
#include "reader/article_view.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace {

std::vector<std::string> viewLines(const std::string& bytes, TermCharset charset) {
  test_support::ScratchDir scratch{"view"};
  scratch.write("article", bytes);
  ArticleView view;
  EXPECT_TRUE(openArticleView(view, scratch.path("article"), charset));
  std::vector<std::string> lines;
  while (!articleViewAtEnd(view)) lines.push_back(nextArticleViewLine(view));
  closeArticleView(view);
  return lines;
}

TEST(ArticleView, HeadersDecodedAndBodiesConverted) {
  EXPECT_EQ(viewLines("From: =?UTF-8?Q?J=C3=B6rg?= <j@x>\r\nSubject: W\xe4tte\r\n\r\n"
                      "plain \xe4\r\nJ\xc3\xb6rg\r\n",
                      TermCharset::Utf8),
            (std::vector<std::string>{"From: J\xc3\xb6rg <j@x>", "Subject: W\xc3\xa4tte", "",
                                      "plain \xc3\xa4", "J\xc3\xb6rg"}));
  EXPECT_EQ(
      viewLines("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
                "SsO2cmcKbGluZSAy\n",
                TermCharset::Cp437),
      (std::vector<std::string>{"Content-Type: text/plain; charset=utf-8",
                                "Content-Transfer-Encoding: base64", "", "J\x94rg", "line 2"}));
  // 8bit: the bytes as they are, headers and body alike.
  EXPECT_EQ(viewLines("Subject: W\xe4tte\n\nW\xe4tte\n", TermCharset::EightBit),
            (std::vector<std::string>{"Subject: W\xe4tte", "", "W\xe4tte"}));
  EXPECT_EQ(viewLines("", TermCharset::Utf8), std::vector<std::string>{});
  ArticleView missing;
  EXPECT_FALSE(openArticleView(missing, "/nonexistent/article", TermCharset::Utf8));
  EXPECT_TRUE(articleViewAtEnd(missing));
}

TEST(ArticleView, CountsTheLinesItGave) {
  test_support::ScratchDir scratch{"view"};
  scratch.write("article", "Subject: Orbit data\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                               std::string("b25lCk9SQklUIHR3bwp0aHJlZSBvcmJpdAo=") + "\r\n");
  const std::string path = scratch.path("article");
  // The lines a view has given are counted, and counted afresh when it is opened again.
  ArticleView view;
  ASSERT_TRUE(openArticleView(view, path, TermCharset::Utf8));
  while (!articleViewAtEnd(view)) nextArticleViewLine(view);
  EXPECT_EQ(view.linesTaken, 6U);
  ASSERT_TRUE(openArticleView(view, path, TermCharset::Utf8));
  EXPECT_EQ(view.linesTaken, 0U);
  closeArticleView(view);
}

}  // namespace
