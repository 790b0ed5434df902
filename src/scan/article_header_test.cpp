// Header values read from real article files in a scratch directory.
#include "scan/article_header.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/test_inputs.h"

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

/// The header rules restated byte by byte over a file's first 2048 bytes:
/// the next line (CR LF, CR or LF ends it; 255 characters kept).
std::string plainLine(const std::string& head, std::size_t& at) {
  std::string line;
  while (at < head.size()) {
    char c = head[at++];
    if (c == '\r') {
      if (at < head.size() && head[at] == '\n') ++at;
      break;
    }
    if (c == '\n') break;
    if (line.size() < 255) line += c;
  }
  return line;
}

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

std::string plainTrim(std::string text, bool left, bool right) {
  while (left && !text.empty() && isSpaceOrTab(text.front())) text.erase(0, 1);
  while (right && !text.empty() && isSpaceOrTab(text.back())) text.pop_back();
  return text;
}

/// The value of the first header named name in head, continuations joined.
std::string plainFind(const std::string& file, const std::string& name) {
  const std::string head = file.substr(0, 2048);
  std::size_t at = 0;
  while (at < head.size()) {
    std::string line = plainLine(head, at);
    bool matches = !line.empty() && !isSpaceOrTab(line[0]) && line.size() >= name.size();
    for (std::size_t i = 0; matches && i < name.size(); ++i)
      matches = std::toupper(static_cast<unsigned char>(line[i])) ==
                std::toupper(static_cast<unsigned char>(name[i]));
    if (matches) {
      std::string kept = plainTrim(line, false, true);
      std::string value =
          kept.size() > name.size() ? plainTrim(kept.substr(name.size()), true, true) : "";
      if (at < head.size()) {
        for (std::string next = plainLine(head, at); !next.empty() && next[0] == ' ';
             next = plainLine(head, at))
          value = (value + " " + plainTrim(next, true, false)).substr(0, 255);
      }
      return value;
    }
    if (plainTrim(line, true, true).empty()) return "";
  }
  return "";
}

}  // namespace

TEST_F(ArticleHeader, RealHeadsReadAsThePlainRulesSay) {
  // Every 20th article of the 1993 spool, with its own LF line ends and
  // turned to CR LF and to CR alone, each header asked for by the scan and
  // the reply composer and a few more.
  const std::string spool = std::string(VANTREL_SHARED_DIR) + "/usenet-1993";
  VANTREL_NEEDS_CORPUS(spool);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(spool))
    if (e.is_regular_file() &&
        e.path().filename().string().find_first_not_of("0123456789") == std::string::npos)
      files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 1000u);
  const char* names[] = {"subject:",    "from:",     "newsgroups:", "references:", "date:",
                         "message-id:", "reply-to:", "path:",       "lines:",      "summary:"};
  int differences = 0;
  for (std::size_t f = 0; f < files.size(); f += 20) {
    const std::string lf = test_support::readHostFile(files[f]).substr(0, 3000);
    std::string crlf, cr = lf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    for (const std::string& form : {lf, crlf, cr}) {
      std::string path = writeArticle("1", form);
      clearHeaderCache();
      for (const char* name : names) {
        std::string expected = plainFind(form, name);
        if (findHeader(path, name).value != expected && ++differences <= 5)
          ADD_FAILURE() << files[f] << " " << name << ": expected [" << expected << "]";
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(ArticleHeader, EveryLineEndEndsAHeaderLine) {
  // CR LF, CR and LF each end a line; an empty line (here a CR after a LF)
  // ends the head; a line past MaxText characters is cut, and the next line
  // begins after its whole length.
  std::string path =
      writeArticle("1", "A: a\r\nB: bb\rC: c\nD: " + std::string(300, 'd') + "\nE: e\n\rF: f\r\n");
  const std::pair<const char*, std::string> present[] = {
      {"a:", "a"}, {"b:", "bb"}, {"c:", "c"}, {"d:", std::string(MaxText - 3, 'd')}, {"e:", "e"}};
  for (const auto& [name, value] : present) {
    const FoundHeader header = findHeader(path, name);
    EXPECT_TRUE(header.found) << name;
    EXPECT_EQ(header.value, value) << name;
  }
  EXPECT_FALSE(findHeader(path, "f:").found);  // after the empty line
  // A head whose last line has no end still has that line, and nothing after.
  path = writeArticle("2", "A: a\r\nB: b");
  EXPECT_EQ(findHeader(path, "b:").value, "b");
  EXPECT_FALSE(findHeader(path, "c:").found);
}

TEST_F(ArticleHeader, FoundTellsAnEmptyHeaderFromAMissingOne) {
  std::string path = writeArticle("1", "Subject:\r\nReply-To:   \r\nFrom: a@b\r\n\r\nX: body\r\n");
  struct Case {
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"subject:", true, ""}, {"reply-to:", true, ""}, {"from:", true, "a@b"},
      {"date:", false, ""},   {"x:", false, ""},  // in the body
  };
  for (const Case& c : cases) {
    const FoundHeader header = findHeader(path, c.name);
    EXPECT_EQ(header.found, c.found) << c.name;
    EXPECT_EQ(header.value, c.value) << c.name;
  }
}

TEST_F(ArticleHeader, FindsValuesByTheHeaderLineRules) {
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
      {"indented line never matches", "From: a\r\n Subject: no\r\nSubject: yes\r\n",
       "subject:", "yes"},
      {"header in the body", "From: a\r\n\r\nSubject: body\r\n", "subject:", ""},
      {"blanks-only line ends the headers", "From: a\r\n \t \r\nSubject: b\r\n", "subject:", ""},
      {"no header section", "just some text\r\n", "date:", ""},
      {"empty file", "", "subject:", ""},
      {"LF line ends", "From: a\nSubject: Hello\n world\n\nDate: no\n", "subject:", "Hello world"},
      {"LF ends the section too", "From: a\n\nDate: no\n", "date:", ""},
      {"CR line ends", "From: a\rSubject: Hi\r\rDate: no\r", "subject:", "Hi"},
      {"value at the end of the buffer", "Subject: last", "subject:", "last"},
      {"long line kept to 255", "Subject: " + std::string(300, 'a') + "\r\n",
       "subject:", std::string(246, 'a')},
      {"joined value cut to 255",
       "Subject: " + std::string(200, 'a') + "\r\n " + std::string(100, 'b') + "\r\n",
       "subject:", std::string(200, 'a') + " " + std::string(54, 'b')},
      {"header beyond 2048 bytes", "From: a\r\n" + padding + "Date: 1 Apr 93\r\n\r\n", "date:", ""},
      {"header cut by the 2048-byte end",
       "From: a\r\n" + std::string(2025, 'p').insert(0, "X: ") + "\r\nDate: 1 Apr 93\r\n",
       "date:", "1 A"},
  };
  for (const Case& c : cases) {
    std::string path = writeArticle("1", c.file);
    clearHeaderCache();
    EXPECT_EQ(findHeader(path, c.name).value, c.value) << c.what;
    EXPECT_EQ(headerCache.cachedPath.view(), path) << c.what;  // the file was read
  }
}

TEST_F(ArticleHeader, LfFileReadsLikeCrLfFile) {
  std::string lf = "Path: a!b\nFrom: Ann <a@b>\nSubject: Re: x\n  more\nDate: 5 Jun 95\n\nbody\n";
  std::string crlf;
  for (char c : lf) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  std::string lfPath = writeArticle("10", lf);
  std::string crlfPath = writeArticle("11", crlf);
  for (const char* name : {"path:", "from:", "subject:", "date:", "references:"})
    EXPECT_EQ(findHeader(lfPath, name).value, findHeader(crlfPath, name).value) << name;
  EXPECT_EQ(findHeader(lfPath, "subject:").value, "Re: x more");
}

TEST_F(ArticleHeader, OneFileIsReadOncePerRun) {
  std::string first = writeArticle("1", "Subject: old\r\n");
  std::string second = writeArticle("2", "Subject: other\r\n");
  EXPECT_EQ(findHeader(first, "subject:").value, "old");
  writeArticle("1", "Subject: new\r\n");
  EXPECT_EQ(findHeader(first, "subject:").value, "old");  // answered from the cache
  EXPECT_EQ(findHeader(second, "subject:").value, "other");
  EXPECT_EQ(findHeader(first, "subject:").value, "new");  // another file was read meanwhile
  writeArticle("1", "Subject: newer\r\n");
  clearHeaderCache();
  EXPECT_EQ(findHeader(first, "subject:").value, "newer");
}

TEST_F(ArticleHeader, UnreadableFileGivesEmptyAndSaysSo) {
  std::string good = writeArticle("1", "Subject: fine\r\n");
  std::string fifo = dir + "/2";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string subdir = dir + "/3";
  ASSERT_EQ(mkdir(subdir.c_str(), 0700), 0);
  for (const std::string& path : {dir + "/missing", fifo, subdir}) {
    const FoundHeader header = findHeader(path, "subject:");
    EXPECT_FALSE(header.found) << path;
    EXPECT_EQ(header.value, "") << path;
    EXPECT_TRUE(headerCache.cachedPath.empty()) << path;  // nothing was read
  }
  EXPECT_EQ(findHeader(good, "subject:").value, "fine");
  EXPECT_EQ(headerCache.cachedPath.view(), good);
  // A file removed after its read is still answered from the cache; once a
  // failed read has emptied the cache, it is found to be gone.
  std::remove(good.c_str());
  EXPECT_EQ(findHeader(good, "subject:").value, "fine");
  EXPECT_EQ(findHeader(dir + "/missing", "subject:").value, "");
  EXPECT_FALSE(findHeader(good, "subject:").found);
  EXPECT_TRUE(headerCache.cachedPath.empty());
}

TEST_F(ArticleHeader, AddressNameAndAuthorText) {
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

namespace {

/// The six values the scan takes, by six findHeader lookups, in the order
/// of ScanHeaders' fields.
using SixValues = std::array<std::string, 6>;
SixValues sixLookups(const std::string& path) {
  return {findHeader(path, "subject:").value,    findHeader(path, "from:").value,
          findHeader(path, "newsgroups:").value, findHeader(path, "references:").value,
          findHeader(path, "date:").value,       findHeader(path, "message-id:").value};
}

/// True when the one pass gave every one of the six lookups' values.
::testing::AssertionResult sameHeaders(const ScanHeaders& pass, const SixValues& lookups) {
  const std::string_view got[] = {pass.subject.view(),    pass.from.view(), pass.newsgroups.view(),
                                  pass.references.view(), pass.date.view(), pass.messageId.view()};
  for (std::size_t i = 0; i < lookups.size(); ++i)
    if (got[i] != lookups[i])
      return ::testing::AssertionFailure()
             << "value " << i << ": one pass [" << got[i] << "], lookup [" << lookups[i] << "]";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(ArticleHeader, OnePassGivesWhatTheSixLookupsGive) {
  // Random heads of lines that test every rule: names in any case, with and
  // without their colon or a value, repeated; continuation lines by blank and
  // by tab; lines of blanks; long lines; every line end; heads past 2048
  // bytes. The one pass is read through the open directory, as the scan
  // reads it.
  const char* pieces[] = {"Subject:",
                          "SUBJECT: ",
                          "subject:x",
                          "Subject",
                          "From: ",
                          "fRoM:\t",
                          "Newsgroups:",
                          "newsgroups: a,b",
                          "References: <a@b>",
                          "REFERENCES:",
                          "Date: ",
                          "date:",
                          "Message-ID: <m@n>",
                          "message-id:",
                          "Message-IDs: ",
                          "X-Subject: ",
                          "Subjects: ",
                          " ",
                          "\t",
                          "   ",
                          "",
                          "Re: ",
                          "<x@y> "};
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::mt19937 random(2048);
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int lines = static_cast<int>(random() % 40);
    for (int l = 0; l < lines; ++l) {
      const int parts = 1 + static_cast<int>(random() % 3);
      for (int p = 0; p < parts; ++p) bytes += pieces[random() % std::size(pieces)];
      if (random() % 10 == 0) bytes += std::string(random() % 300, 'v');
      bytes += ends[random() % (round % 4 == 0 ? 3 : 1)];
    }
    if (round % 5 == 0) bytes = std::string(2040 - random() % 100, 'p') + "\n" + bytes;
    const std::string path = writeArticle("1", bytes);
    clearHeaderCache();
    const SixValues expected = sixLookups(path);
    clearHeaderCache();
    ASSERT_TRUE(loadHeadAt(dirFd, "1", path));
    EXPECT_EQ(headerCache.fileSize, static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(sameHeaders(scanHeadersOfCachedHead(), expected)) << "round " << round;
  }
  ::close(dirFd);
}

TEST_F(ArticleHeader, OnePassGivesWhatTheSixLookupsGiveOnEveryRealArticle) {
  const std::string spool = std::string(VANTREL_SHARED_DIR) + "/usenet-1993";
  VANTREL_NEEDS_CORPUS(spool);
  int articles = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(spool)) {
    if (!e.is_regular_file() || e.path().filename() == "SOURCE.txt") continue;
    clearHeaderCache();
    const SixValues expected = sixLookups(e.path().string());
    ASSERT_TRUE(sameHeaders(scanHeadersOfCachedHead(), expected)) << e.path();
    ++articles;
  }
  EXPECT_GT(articles, 19000);
}

TEST_F(ArticleHeader, HeadThroughTheDirectoryRefusesWhatIsNotARegularFile) {
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);
  scratch.makeDir("sub");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  for (const char* name : {"sub", "fifo", "missing"}) {
    EXPECT_FALSE(loadHeadAt(dirFd, name, dir + "/" + name)) << name;
    EXPECT_TRUE(headerCache.cachedPath.empty()) << name;
  }
  ::close(dirFd);
}
