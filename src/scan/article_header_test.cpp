// Header values read from real article files in a scratch directory.
#include "scan/article_header.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/scratch_dir.h"

namespace {

class ArticleHeader : public ::testing::Test {
 protected:
  void SetUp() override { clearHeaderCache(); }
  void TearDown() override { clearHeaderCache(); }
  /// Writes the bytes to a file of the scratch directory; returns its path.
  std::string writeArticle(const std::string& name, const std::string& bytes) {
    scratch.write(name, bytes);
    return scratch.path(name);
  }
  test_support::ScratchDir scratch{"header"};
  const std::string dir = scratch.root;
};

}  // namespace

TEST_F(ArticleHeader, FindsValuesByTheDesignsLineRules) {
  std::string padding;
  for (int i = 0; i < 10; ++i) padding += "X-Pad: " + std::string(250, 'p') + "\r\n";
  struct Case {
    const char* what;
    std::string file;
    const char* name;
    std::string value;
  } cases[] = {
      {"upper-case name", "SUBJECT: Hello\r\n\r\nbody\r\n", "subject:", "Hello"},
      {"no blank after the colon", "subject:Hello\r\n", "subject:", "Hello"},
      {"blanks and tabs around the value", "Subject: \t Hello \t \r\n", "subject:", "Hello"},
      {"empty value", "Subject:\r\nFrom: a\r\n", "subject:", ""},
      {"space continues", "Subject: Hello\r\n world\r\n\r\n", "subject:", "Hello world"},
      {"several continuations", "Subject: a\r\n  b \r\n c\r\nFrom: x\r\n", "subject:", "a b  c"},
      {"tab does not continue", "Subject: Hello\r\n\tworld\r\n", "subject:", "Hello"},
      {"first header wins", "Subject: one\r\nSubject: two\r\n", "subject:", "one"},
      {"longer name is another header", "Subjects: no\r\nSubject: yes\r\n", "subject:", "yes"},
      {"indented line never matches", "From: a\r\n Subject: no\r\nSubject: yes\r\n", "subject:", "yes"},
      {"header in the body", "From: a\r\n\r\nSubject: body\r\n", "subject:", ""},
      {"blanks-only line ends the headers", "From: a\r\n \t \r\nSubject: b\r\n", "subject:", ""},
      {"no header section", "just some text\r\n", "date:", ""},
      {"empty file", "", "subject:", ""},
      {"LF line ends", "From: a\nSubject: Hello\n world\n\nDate: no\n", "subject:", "Hello world"},
      {"LF ends the section too", "From: a\n\nDate: no\n", "date:", ""},
      {"CR line ends", "From: a\rSubject: Hi\r\rDate: no\r", "subject:", "Hi"},
      {"value at the end of the buffer", "Subject: last", "subject:", "last"},
      {"long line kept to 255", "Subject: " + std::string(300, 'a') + "\r\n", "subject:",
       std::string(246, 'a')},
      {"joined value cut to 255", "Subject: " + std::string(200, 'a') + "\r\n " +
       std::string(100, 'b') + "\r\n", "subject:", std::string(200, 'a') + " " + std::string(54, 'b')},
      {"header beyond 2048 bytes", "From: a\r\n" + padding + "Date: 1 Apr 93\r\n\r\n", "date:", ""},
      {"header cut by the 2048-byte end", "From: a\r\n" + std::string(2025, 'p').insert(0, "X: ") +
       "\r\nDate: 1 Apr 93\r\n", "date:", "1 A"},
  };
  for (const Case& c : cases) {
    std::string path = writeArticle("1", c.file);
    clearHeaderCache();
    EXPECT_EQ(findHeader(path, c.name), c.value) << c.what;
    EXPECT_FALSE(lastHeaderReadFailed()) << c.what;
  }
}

TEST_F(ArticleHeader, LfFileReadsLikeCrLfFile) {
  std::string lf = "Path: a!b\nFrom: Ann <a@b>\nSubject: Re: x\n  more\nDate: 5 Jun 95\n\nbody\n";
  std::string crlf;
  for (char c : lf) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  std::string lfPath = writeArticle("10", lf);
  std::string crlfPath = writeArticle("11", crlf);
  for (const char* name : {"path:", "from:", "subject:", "date:", "references:"})
    EXPECT_EQ(findHeader(lfPath, name), findHeader(crlfPath, name)) << name;
  EXPECT_EQ(findHeader(lfPath, "subject:"), "Re: x more");
}

TEST_F(ArticleHeader, OneFileIsReadOncePerRun) {
  std::string first = writeArticle("1", "Subject: old\r\n");
  std::string second = writeArticle("2", "Subject: other\r\n");
  EXPECT_EQ(findHeader(first, "subject:"), "old");
  writeArticle("1", "Subject: new\r\n");
  EXPECT_EQ(findHeader(first, "subject:"), "old");  // answered from the cache
  EXPECT_EQ(findHeader(second, "subject:"), "other");
  EXPECT_EQ(findHeader(first, "subject:"), "new");  // another file was read meanwhile
  writeArticle("1", "Subject: newer\r\n");
  clearHeaderCache();
  EXPECT_EQ(findHeader(first, "subject:"), "newer");
}

TEST_F(ArticleHeader, UnreadableFileGivesEmptyAndSaysSo) {
  std::string good = writeArticle("1", "Subject: fine\r\n");
  std::string fifo = dir + "/2";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string subdir = dir + "/3";
  ASSERT_EQ(mkdir(subdir.c_str(), 0700), 0);
  for (const std::string& path : {dir + "/missing", fifo, subdir}) {
    EXPECT_EQ(findHeader(path, "subject:"), "") << path;
    EXPECT_TRUE(lastHeaderReadFailed()) << path;
  }
  EXPECT_EQ(findHeader(good, "subject:"), "fine");
  EXPECT_FALSE(lastHeaderReadFailed());
  // A file removed after its read is still answered from the cache; once a
  // failed read has emptied the cache, it is found to be gone.
  std::remove(good.c_str());
  EXPECT_EQ(findHeader(good, "subject:"), "fine");
  EXPECT_EQ(findHeader(dir + "/missing", "subject:"), "");
  EXPECT_EQ(findHeader(good, "subject:"), "");
  EXPECT_TRUE(lastHeaderReadFailed());
}

TEST(ArticleHeaderFrom, AddressNameAndAuthorText) {
  struct Case {
    const char* from;
    const char* address;
    const char* name;
    const char* author;
  } cases[] = {
      {"site!ann", "site!ann", "", "site!ann"},
      {"<site!ann>", "site!ann", "", "site!ann"},
      {"Ann Smith <site!ann>", "site!ann", "Ann Smith", "Ann Smith"},
      {"site!ann (Ann Smith)", "site!ann", "Ann Smith", "Ann Smith"},
      {"\"Ann Smith\" <a@b.c>", "a@b.c", "\"Ann Smith\"", "\"Ann Smith\""},
      {"Bartholomew Fitzwilliam <b@c>", "b@c", "Bartholomew Fitzwilliam", "Bartholomew Fitzwill"},
      {"hasan@McRCIM.McGill.EDU", "hasan@McRCIM.McGill.EDU", "", "hasan@McRCIM.McGill."},
      {"a<", "", "", ""},
      {"x (", "x", "", "x"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(addressOf(c.from), c.address) << c.from;
    EXPECT_EQ(personalNameOf(c.from), c.name) << c.from;
    EXPECT_EQ(authorText(c.from).view(), c.author) << c.from;
  }
}

TEST_F(ArticleHeader, ReferencesSetTheDepth) {
  struct Case {
    std::string file;
    int16_t depthBefore;
    int16_t depthAfter;
  } cases[] = {
      {"References: <1.x> <2.y> <3.z>\r\n", 1, 3},
      {"References: <1.x>\r\n <2.y>\r\n", 0, 2},
      {"References: none here\r\n", 2, 2},
      {"References:\r\n", 2, 2},
      {"Subject: Re: Re: x\r\n", 2, 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = writeArticle(std::to_string(++n), c.file);
    int16_t depth = c.depthBefore;
    referencesDepth(path, depth);
    EXPECT_EQ(depth, c.depthAfter) << c.file;
  }
}
