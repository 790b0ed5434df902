// The group scan over real files in scratch directories: which entries are
// examined, what rows they give, the progress marks, the cross-post rule,
// the keys between entries, and whole groups of real 1993 articles.
#include "scan/group_scan.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/forum_set.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "scan/new_entries.h"
#include "state/join_file.h"
#include "state/kill_file.h"
#include "support/child_run.h"
#include "support/scan_fixture.h"
#include "support/scratch_dir.h"
#include "support/test_inputs.h"
#include "terminal/terminal.h"

namespace {

using namespace scan_fixture;

// Puts the shared fixture in this file's unnamed namespace, so the tests below report as the
// GroupScan suite.
class GroupScan : public GroupScanFixture {};

}  // namespace

// The last-read number is exclusive: 100 leaves no word in the output, 101 does. The names "text"
// and "1x" show that a name must be a number throughout, and the directory 103 that a numeric name
// is not enough: it gives no word and does not raise highestCollected above 102.
TEST_F(GroupScan, OnlyFilesAboveLastReadAreExamined) {
  enterGroup("a.b", 100);
  for (const char* name : {"99", "100", "101", "102", "text", "1x"})
    article(name, "Subject: s" + std::string(name) + "\nFrom: a@b\n");
  fs::create_directory(articleTable.groupDir + "/103");
  std::string output = runScan();
  EXPECT_EQ(sortedWords(output), (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(output.substr(output.size() - 2), "\r\n");
  EXPECT_EQ(articleTable.count, 2);
  EXPECT_EQ(articleTable.highestCollected, 102);
}

// 40000 no longer fits a signed 16-bit integer, nor 180000 an unsigned one, where it would come
// back as 48928. A number narrowed on its way through the scan therefore shows up in the words or
// in highestCollected.
TEST_F(GroupScan, ArticleNumbersBeyondSixteenBits) {
  enterGroup("a.b", 40000);
  article("39999", "Subject: old\n");
  article("40001", "Subject: new\n");
  article("180000", "Subject: newer\n");
  // The words are sorted as text, which puts 180000 before 40001.
  EXPECT_EQ(sortedWords(runScan()), (std::vector<std::string>{"180000", "40001"}));
  EXPECT_EQ(articleTable.highestCollected, 180000);
}

TEST_F(GroupScan, RowsTakeTheirColumnsFromTheHeaders) {
  struct Case {
    const char* name;
    std::string headers;
    // The sizes sit on both sides of a kilobyte boundary: 1024 gives 1 and 1025 gives 2, 2048
    // gives 2 and 2049 gives 3, so a started kilobyte counts as a whole one.
    std::size_t size;
    // Leading "Re: " prefixes are stripped, but the match is exact: "RE: Hello" and "Re:Hello"
    // stay as they are. Blanks around the value go, and 80 letters are cut to 66.
    std::string subject;
    // The ids in References: decide when there are some: row 205 has two "Re: " prefixes but one
    // id, so its depth is 1. Without that header the stripped prefixes are counted, as in row 201
    // with 2.
    int16_t depth;
    // The name before the address or in parentheses wins, then the bare address without its angle
    // brackets. The result is cut to 20 characters, and a missing From: leaves it empty.
    const char* author;
    int16_t sizeKb;
    // Year, month and day as eight digits; the two-digit year 95 becomes 1995, and the rows
    // without a Date: header expect 99991231.
    const char* dateKey;
  } cases[] = {
      {"201", "Subject: Re: Re: Hello\nFrom: Ann Smith <a@b>\nDate: 5 Jun 95 12:34 GMT\n", 0,
       "Hello", 2, "Ann Smith", 1, "19950605"},
      {"202", "Subject: Re: Re: Hello\nReferences: <1.x> <2.y> <3.z>\nFrom: a@b (Bo)\n", 1024,
       "Hello", 3, "Bo", 1, "99991231"},
      {"203", "Subject: RE: Hello\nFrom: site!ann\n", 1025, "RE: Hello", 0, "site!ann", 2,
       "99991231"},
      {"204", "Subject: Re:Hello\nReferences: no brackets\nFrom: <c@d>\n", 2048, "Re:Hello", 0,
       "c@d", 2, "99991231"},
      {"205", "Subject: Re: Re: x\nReferences: <1.x>\n", 2049, "x", 1, "", 3, "99991231"},
      {"206", "Subject: Re: " + std::string(80, 'y') + "\nFrom: Bartholomew Fitzwilliam <b@c>\n", 0,
       std::string(66, 'y'), 1, "Bartholomew Fitzwill", 1, "99991231"},
      {"207", "Subject:   spaced out  \nDate: Tue, 12 DEC 1995\n", 0, "spaced out", 0, "", 1,
       "19951212"},
  };
  for (const Case& c : cases) article(c.name, c.headers, c.size);
  runScan();
  ASSERT_EQ(articleTable.count, static_cast<int16_t>(std::size(cases)));
  for (const Case& c : cases)
    expectRow({c.name, c.subject, c.depth, c.author, c.sizeKb, c.dateKey});
}

// The mark after a number tells why it got no row: k for killed, s for shown in another group.
// Articles 102 and 103 get k although no kill entry matches them, because their subject is empty
// or absent.
TEST_F(GroupScan, KilledEmptyAndCrossPostedArticlesAreMarked) {
  join({"a.b", "c.d", "e.f"});
  enterGroup("c.d", 100);
  // The count is raised before the call and its new value is passed as the entry's number, so
  // count and entry stay in step.
  killEntry(killState.subjectKills, ++killState.subjectKillCount).assign("Spam");
  killEntry(killState.fromKills, ++killState.fromKillCount).assign("spammer@");
  article("101", "Subject: kept\nNewsgroups: c.d\n");
  article("102", "Subject:\nNewsgroups: c.d\n");
  article("103", "From: nobody@x\n");
  article("104", "Subject: Re: Spam\nNewsgroups: c.d\n");
  article("105", "Subject: fine\nFrom: spammer@x.y (S)\n");
  article("106", "Subject: both\nNewsgroups: a.b,c.d\n");
  // The blank after the comma keeps a.b from being recognised, so 107 stays here, while 106 goes
  // to a.b.
  article("107", "Subject: blank\nNewsgroups: c.d, a.b\n");
  article("108", "Subject: Spam\nNewsgroups: a.b,c.d\n");  // the kill test comes first
  std::string output = runScan();
  EXPECT_EQ(sortedWords(output), (std::vector<std::string>{"101", "102k", "103k", "104k", "105k",
                                                           "106s", "107", "108k"}));
  EXPECT_EQ(articleTable.count, 2);
  // Rows are numbered from 1, so 0 means that the article has no row.
  EXPECT_NE(rowOf("101"), 0);
  EXPECT_NE(rowOf("107"), 0);
  EXPECT_EQ(articleTable.highestCollected, 107);  // killed 108 does not count
}

// The first joined group recognised in the header owns the article, with two exceptions:
// news.answers is passed over in favour of the next match, and the last joined group is not
// compared. Names must match whole and in the same case, so neither "A.B" nor "a.b.c" counts as
// a.b.
TEST_F(GroupScan, CrossPostRule) {
  struct Case {
    std::vector<std::string> joined;
    const char* current;
    const char* newsgroups;
    bool skipped;
  } cases[] = {
      {{"a.b", "c.d", "e.f"}, "c.d", "a.b,c.d", true},
      {{"a.b", "c.d", "e.f"}, "a.b", "a.b,c.d", false},
      {{"a.b", "c.d", "e.f"}, "c.d", "c.d, a.b", false},
      {{"a.b", "c.d", "e.f"}, "a.b", "c.d, a.b", true},
      {{"news.answers", "c.d", "e.f"}, "c.d", "news.answers,c.d", false},
      {{"news.answers", "c.d", "e.f"}, "news.answers", "news.answers,c.d", true},
      {{"a.b", "c.d"}, "a.b", "c.d", false},  // the last joined group is never compared
      {{"a.b", "c.d", "e.f"}, "control", "a.b,control", false},
      {{"a.b", "c.d", "e.f"}, "e.f", "A.B,e.f", false},
      {{"a.b", "c.d", "e.f"}, "e.f", "a.b.c,e.f", false},
      {{"a.b", "c.d", "e.f"}, "e.f", "x.y,c.d,a.b", true},
      {{}, "a.b", "a.b,c.d", false},
  };
  for (const Case& c : cases) {
    join(c.joined);
    // The call below passes just the header value, so the current group and the joined list have
    // to be in place before it.
    articleTable.group = c.current;
    EXPECT_EQ(crossPostedElsewhere(c.newsgroups), c.skipped) << c.current << " / " << c.newsgroups;
  }
}

// The message depends on rows kept, not on entries examined: article 6 is examined and marked k,
// and the message still follows. None of the four scans adds a row, so the table still meets the
// scan's need for a count of 0 on entry.
TEST_F(GroupScan, NothingNewSaysSo) {
  EXPECT_EQ(runScan(), "no new articles\r\n");  // empty directory
  enterGroup("a.b", 5);
  article("5", "Subject: old\n");
  EXPECT_EQ(runScan(), "no new articles\r\n");
  article("6", "Subject:\n");
  EXPECT_EQ(runScan(), "6k no new articles\r\n");
  // A directory that does not exist reads like an empty one.
  articleTable.groupDir = root + "/missing";
  EXPECT_EQ(runScan(), "no new articles\r\n");
  EXPECT_EQ(articleTable.count, 0);
  EXPECT_EQ(articleTable.highestCollected, 0);
}

TEST_F(GroupScan, VanishedOrOddEntriesArePassedOver) {
  article("101", "Subject: here\n");
  // 102 is a link to nothing, as if its file had vanished after being listed. 104 below links to a
  // regular file and is followed, so it gets a row of its own.
  ASSERT_EQ(
      symlink((articleTable.groupDir + "/gone").c_str(), (articleTable.groupDir + "/102").c_str()),
      0);
  // A plain open of a FIFO for reading waits until a writer comes, so a scan that opened this
  // entry that way would hang here.
  ASSERT_EQ(mkfifo((articleTable.groupDir + "/103").c_str(), 0600), 0);
  ASSERT_EQ(
      symlink((articleTable.groupDir + "/101").c_str(), (articleTable.groupDir + "/104").c_str()),
      0);
  std::string output = runScan();
  EXPECT_EQ(sortedWords(output), (std::vector<std::string>{"101", "104"}));
  EXPECT_EQ(articleTable.count, 2);
}

TEST_F(GroupScan, UnreadableFileIsPassedOver) {
  article("101", "Subject: here\n");
  article("102", "Subject: locked\n");
  ASSERT_EQ(chmod((articleTable.groupDir + "/102").c_str(), 0), 0);
  // Permission bits do not stop root: then the scan runs as nobody, who may
  // enter the scratch folder and read everything in it but the locked file.
  test_support::ChildSetup setup;
  setup.account = "nobody";
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  ASSERT_EQ(chmod(articleTable.groupDir.c_str(), 0755), 0);
  test_support::ChildRun run = test_support::runInChild(
      [&] {
        // What the scan does to the table in the child is not seen by the parent, so the words and
        // the row count travel back as one string, here "101 / 1".
        std::string words;
        for (const std::string& word : sortedWords(runScan())) words += word + " ";
        return words + "/ " + std::to_string(articleTable.count);
      },
      setup);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.result, "101 / 1");
}

TEST_F(GroupScan, KeysBetweenEntries) {
  // A key that waits when the scan starts is read by the end of the
  // listing at the latest, before any article is examined. (Keys that come
  // while articles are examined: the end-to-end scan tests.)
  struct Case {
    const char* keys;
    // O and a scan that ran to its end both give Kept; the row count tells them apart.
    int16_t count;
    ScanResult result;
  } cases[] = {
      {"n", 3, ScanResult::Kept},  // lower case does nothing
      {"N", 0, ScanResult::Skip},
      {"O", 0, ScanResult::Kept},  // stops the scan with no row collected yet
      {"Q", 0, ScanResult::Quit},
  };
  for (const Case& c : cases) {
    // The "n" case leaves three rows behind, and the next scan needs an empty table again.
    enterGroup("a.b", 0);
    for (const char* name : {"1", "2", "3"}) article(name, "Subject: s\n");
    runScan(c.keys);
    EXPECT_EQ(articleTable.count, c.count) << c.keys;
    EXPECT_EQ(lastScan, c.result) << c.keys;
  }
}

namespace {

const std::string SpoolDir = std::string(VANTREL_SHARED_DIR) + "/usenet-1993";

/// The first n article names of a spool group by number, plus the extras.
std::vector<std::string> firstArticles(const std::string& group, std::size_t n,
                                       const std::vector<std::string>& extras = {}) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(SpoolDir + "/" + group))
    names.push_back(e.path().filename().string());
  // Directory order is unspecified, and sorted as text "10" would come before "9".
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return numberOf(a) < numberOf(b); });
  // Leaves room for the extras: 150 with one extra keeps the 149 lowest. The subtraction is
  // unsigned, so n must not be smaller than the number of extras.
  names.resize(std::min(names.size(), n - extras.size()));
  // An extra already among the lowest is not added twice; copying the same file a second time
  // would throw, because the target exists.
  for (const std::string& extra : extras)
    if (std::find(names.begin(), names.end(), extra) == names.end()) names.push_back(extra);
  return names;
}

/// What a plain reading of an LF article's header section finds.
struct PlainHeaders {
  // Empty both for an absent header and for one with a blank value; the scan marks both cases k.
  std::string subject, newsgroups;
};

// A second, simpler reading of the headers to check the scan against. The first header of each
// kind counts, even when its value is blank, and continuation lines are not joined.
PlainHeaders plainHeaders(const std::string& path) {
  PlainHeaders found;
  std::ifstream in(path, std::ios::binary);
  bool haveSubject = false, haveGroups = false;
  for (std::string line; std::getline(in, line) && !line.empty();) {
    // Eleven characters are the length of "newsgroups:", the longer of the two names; a shorter
    // line gives what it has.
    std::string lower = line.substr(0, 11);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto value = [&](std::size_t at) {
      std::string v = line.substr(at);
      v.erase(0, v.find_first_not_of(" \t") == std::string::npos ? v.size()
                                                                 : v.find_first_not_of(" \t"));
      // For a value with nothing left, npos + 1 wraps to 0 and the erase does nothing harmful.
      v.erase(v.find_last_not_of(" \t") + 1);
      return v;
    };
    if (!haveSubject && lower.rfind("subject:", 0) == 0) {
      found.subject = value(8);
      haveSubject = true;
    } else if (!haveGroups && lower.rfind("newsgroups:", 0) == 0) {
      found.newsgroups = value(11);
      haveGroups = true;
    }
  }
  return found;
}

}  // namespace

TEST_F(GroupScan, RealGroupsJoinedInOrder) {
  VANTREL_NEEDS_CORPUS(SpoolDir + "/sci.space");
  const std::vector<std::string> groups = {"sci.space", "talk.politics.mideast", "comp.graphics"};
  std::map<std::string, std::vector<std::string>> copied = {
      {"sci.space", firstArticles("sci.space", 150, {"60877"})},
      {"talk.politics.mideast", firstArticles("talk.politics.mideast", 150)},
      {"comp.graphics", firstArticles("comp.graphics", 150, {"38416"})},
  };
  join(groups);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::string& group = groups[g];
    enterGroup(group, 0);
    std::set<std::string> expectKept;
    // A multiset, so that a number printed twice is noticed.
    std::multiset<std::string> expectWords;
    int32_t expectHighest = 0;
    for (const std::string& name : copied[group]) {
      fs::copy_file(SpoolDir + "/" + group + "/" + name, articleTable.groupDir + "/" + name);
      PlainHeaders h = plainHeaders(articleTable.groupDir + "/" + name);
      // Shown only in the first joined group it names (the last is never compared).
      std::string list = "," + h.newsgroups + ",";
      bool elsewhere = false;
      // The first match decides, even when it is the current group. For comp.graphics, the last of
      // the three, a match with either earlier group means elsewhere; its own name is not looked
      // for.
      for (std::size_t earlier = 0; earlier + 1 < groups.size(); ++earlier)
        if (list.find("," + groups[earlier] + ",") != std::string::npos) {
          elsewhere = earlier != g;
          break;
        }
      // Tested before the cross-post rule, as in the scan: an article that meets both conditions
      // gets k.
      if (h.subject.empty()) {
        expectWords.insert(name + "k");
      } else if (elsewhere) {
        expectWords.insert(name + "s");
      } else {
        expectKept.insert(name);
        expectWords.insert(name);
        expectHighest = std::max(expectHighest, numberOf(name));
      }
    }
    std::vector<std::string> words = sortedWords(runScan());
    EXPECT_EQ(std::multiset<std::string>(words.begin(), words.end()), expectWords) << group;
    std::set<std::string> kept;
    for (int r = 1; r <= articleTable.count; ++r) kept.insert(articleFileName(r).str());
    EXPECT_EQ(kept, expectKept) << group;
    EXPECT_EQ(articleTable.highestCollected, expectHighest) << group;

    std::vector<Row> rows;
    if (group == "sci.space") {
      // The subject is cut at 66 characters after trimming, so the blank at the cut stays.
      rows = {{"59497", "Gravity waves, was: Predicting gravity wave quantization & Cosmic ", 3,
               "Eric H. Taylor", 3, "19930328"},
              {"59846", "Space FAQ 06/15 - Constants and Equations", 1, "Jon Leech", 7, "19930401"},
              {"60877", "SOFTWARE RELEASE for use with Voyager CDROMs", 0, "Ed McCreary", 4,
               "19930418"}};
    } else if (group == "talk.politics.mideast") {
      rows = {{"75364", "ISLAM BORDERS. ( was :Israel: misisipi to ganges)", 4,
               "hasan@McRCIM.McGill.", 2, "19930405"}};
    } else {
      rows = {{"37914", "DMORPH", 1, "Ryan Porter", 2, "19930406"},
              {"37915", "VOICE INPUT -- vendor information needed", 0, "Kenneth Hinckley", 2,
               "19930404"}};
      // This article names an earlier joined group as well, so it must leave one s mark and no
      // row.
      EXPECT_EQ(rowOf("38416"), 0);
      EXPECT_EQ(std::count(words.begin(), words.end(), "38416s"), 1);
    }
    for (const Row& row : rows) expectRow(row);
  }
}

TEST_F(GroupScan, FullTableStopsCollecting) {
  VANTREL_NEEDS_CORPUS(SpoolDir + "/sci.space");
  enterGroup("sci.space", 0);
  // With a single joined group nothing is compared, so no article is lost to the cross-post rule.
  join({"sci.space"});
  for (const std::string& name : firstArticles("sci.space", MaxArticles + 50))
    fs::copy_file(SpoolDir + "/sci.space/" + name, articleTable.groupDir + "/" + name);
  // The table takes the lowest-numbered MaxArticles articles with a
  // subject, in number order, whatever order the directory lists them in.
  auto byNumber = [](const std::string& a, const std::string& b) {
    return numberOf(a) < numberOf(b);
  };
  std::vector<std::string> names = listingOrder(articleTable.groupDir);
  // If the directory happened to list in number order, a scan that took entries as listed would
  // pass too, and the test would prove nothing.
  ASSERT_FALSE(std::is_sorted(names.begin(), names.end(), byNumber));
  std::sort(names.begin(), names.end(), byNumber);
  std::vector<std::string> expected;
  for (const std::string& name : names)
    if (expected.size() < static_cast<std::size_t>(MaxArticles) &&
        !plainHeaders(articleTable.groupDir + "/" + name).subject.empty())
      expected.push_back(name);
  // The 50 spare articles make up for those without a subject; this checks that they were enough
  // to fill the table.
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(MaxArticles));
  std::string output = runScan();
  ASSERT_EQ(articleTable.count, MaxArticles);
  std::vector<std::string> rows;
  for (int r = 1; r <= articleTable.count; ++r) rows.push_back(articleFileName(r).str());
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(output.find("no new articles"), std::string::npos);
  EXPECT_EQ(output.substr(output.size() - 2), "\r\n");
}

TEST_F(GroupScan, ListsAgainWhenTheKeptEntriesWerePassedOver) {
  // More new entries than one listing keeps, and so many of the lowest
  // killed that the table still has room: the directory is listed again for
  // the entries after the last one examined, and nothing is taken twice.
  const int killed = NewEntryCapacity - MaxArticles / 4;
  // Leaves MaxArticles / 2 entries for the second listing. Together about three quarters of the
  // table are filled, so a full table cannot be what ends the scan.
  const int total = NewEntryCapacity + MaxArticles / 2;
  join({"a.b"});
  for (int n = 1; n <= total; ++n)
    article(std::to_string(n),
            std::string("Subject: ") + (n <= killed ? "spam" : "news") + "\nNewsgroups: a.b\n");
  killEntry(killState.subjectKills, ++killState.subjectKillCount).assign("spam");
  std::string output = runScan();
  std::string marks;
  for (int n = 1; n <= total; ++n) marks += std::to_string(n) + (n <= killed ? "k " : " ");
  // Compared unsorted and whole: an entry skipped, repeated or out of order where the two listings
  // meet would change the text.
  EXPECT_EQ(output, marks + "\r\n");
  EXPECT_EQ(articleTable.count, total - killed);
  EXPECT_EQ(articleTable.highestCollected, total);
}
