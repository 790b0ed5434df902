// Article files read as articles: INN's wire format without its marks, and
// every other file exactly as it lies, long lines included.
#include "reader/article_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

/// Every line of the file, read until atEndOfArticle says it is done.
std::vector<std::string> articleLines(const test_support::ScratchDir& scratch,
                                      const std::string& bytes) {
  scratch.write("1", bytes);
  ArticleText article;
  EXPECT_TRUE(openArticleText(article, "t:\\1"));
  std::vector<std::string> lines;
  while (!atEndOfArticle(article)) lines.push_back(readArticleLine(article));
  EXPECT_EQ(readArticleLine(article), "");
  closeArticleText(article);
  return lines;
}

}  // namespace

TEST(ArticleText, WireFormatAndOtherFiles) {
  test_support::ScratchDir scratch{"article-text"};
  scratch.mapDrive('t');
  const std::string longLine(300, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"wire format",
       "Subject: s\r\n\r\n..Chris\r\n...\r\n..\r\n.x\r\n.\r\n",
       {"Subject: s", "", ".Chris", "..", ".", ".x"}},
      {"wire format, empty article", ".\r\n", {}},
      {"wire format, a long doubled line keeps 255",
       "A\r\n.." + longLine + "\r\n.\r\n",
       {"A", "." + std::string(254, 'x')}},
      {"a dot line before the end stays", "A\r\n.\r\n..B\r\n.\r\n", {"A", ".", ".B"}},
      {"LF ends", "A\n..B\n.\n", {"A", "..B", "."}},
      {"a dot line inside, not at the end", "A\r\n..B\r\n.\r\nC\r\n", {"A", "..B", ".", "C"}},
      {"no line end after the dot", "A\r\n..B\r\n.", {"A", "..B", "."}},
      {"the dot not at a line start", "A\r\nB.\r\n", {"A", "B."}},
      {"CR alone", "A\r..B\r.\r", {"A", "..B", "."}},
      {"a long line as it lies", longLine + "\r\n", {std::string(255, 'x')}},
  };
  for (const Case& c : cases) EXPECT_EQ(articleLines(scratch, c.bytes), c.lines) << c.what;
}

TEST(ArticleText, MissingFileDoesNotOpen) {
  test_support::ScratchDir scratch{"article-text"};
  scratch.mapDrive('t');
  ArticleText article;
  EXPECT_FALSE(openArticleText(article, "t:\\none"));
}
