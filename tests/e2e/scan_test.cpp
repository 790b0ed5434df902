// The group scan through the built program: which files are examined, the
// progress marks, the keys that cut a scan short, the table's capacity per
// profile, and a scan of real 1993 articles with their own numbers.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

Finished runProgram(const Site& site, const std::string& binary, const std::string& keysFirst,
                    const std::vector<std::string>& args = {"-u", "alice"},
                    bool quitAtSelection = true) {
  return runToEnd(pipeLaunch(binary, args, site.env()), keysFirst, quitAtSelection);
}

}  // namespace

TEST(Scan, OnlyFilesAboveTheLastReadNumberAreExamined) {
  Site site = makeSite();
  site.setJoin({"comp.misc 100"});
  for (long n : {99, 100, 101, 102})
    site.addSimpleArticle("comp.misc", n, "Subject " + std::to_string(n));
  Finished run = runProgram(site, doorBinary(), "");
  EXPECT_EQ(run.code(), 0) << run.output;
  std::string progress = lineAfter(run, "Reading...");
  // Directory order is not sorted: check the marks as a set of words.
  EXPECT_TRUE(progress == "101 102 " || progress == "102 101 ") << progress;
}

TEST(Scan, ProgressMarksKeptKilledAndCrossPosted) {
  Site site = makeSite();
  site.setJoin({"a.b 0", "c.d 0", "e.f 0"});
  site.setKill({"Subject: spam"});
  site.addArticle("c.d", 1, {"From: x", "Newsgroups: c.d", "Subject: kept"});
  site.addArticle("c.d", 2, {"From: x", "Newsgroups: c.d", "Subject: spam"});
  site.addArticle("c.d", 3, {"From: x", "Newsgroups: a.b,c.d", "Subject: elsewhere"});
  site.addArticle("c.d", 4, {"From: x", "Newsgroups: c.d"});  // no subject: killed
  Finished run = runProgram(site, doorBinary(), "", {"-u", "alice", "-n", "c.d"});
  EXPECT_EQ(run.code(), 0) << run.output;
  std::string progress = lineAfter(run, "Reading...");
  std::istringstream words(progress);
  std::vector<std::string> marks;
  for (std::string w; words >> w;) marks.push_back(w);
  std::sort(marks.begin(), marks.end());
  EXPECT_EQ(marks, (std::vector<std::string>{"1", "2k", "3s", "4k"})) << progress;
}

TEST(Scan, NoNewArticlesSkipsSorting) {
  Site site = makeSite();
  site.setJoin({"comp.misc 5"});
  site.addSimpleArticle("comp.misc", 5, "old");
  Finished run = runProgram(site, doorBinary(), "", {"-u", "alice"}, false);
  EXPECT_EQ(run.code(), 0);
  EXPECT_EQ(lineAfter(run, "Reading..."), "no new articles");
  EXPECT_EQ(run.output.find("Sorting..."), std::string::npos);
  EXPECT_EQ(site.joinText(), "comp.misc 5\r\n");
}

TEST(Scan, KeysBeforeTheFirstEntry) {
  // A key already waiting acts at the first directory entry.
  struct Case {
    const char* key;
    bool secondGroupVisited;
  };
  for (const Case& c : {Case{"N", true}, Case{"Q", false}, Case{"n", false}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0", "rec.food 0"});
    for (int n = 1; n <= 30; ++n) site.addSimpleArticle("comp.misc", n, "s" + std::to_string(n));
    Finished run = runProgram(site, doorBinary(), c.key);
    EXPECT_EQ(run.code(), 0) << c.key;
    EXPECT_EQ(hasLine(run, "group found=rec.food"), c.secondGroupVisited) << c.key << run.output;
    // Lower-case n does nothing: the group is scanned and shown.
    EXPECT_EQ(run.output.find("Sorting...") != std::string::npos, std::string(c.key) == "n")
        << c.key;
    EXPECT_EQ(site.joinText(), "comp.misc 0\r\nrec.food 0\r\n") << c.key;
  }
}

TEST(Scan, KeysAtTheEndOfAnEmptyListing) {
  // A key typed ahead is read once more at the end of a listing, also when
  // the group's folder is empty or missing: Q there quits before the next
  // group; any other key is used up and the loop goes on.
  struct Case {
    const char* key;
    bool emptyFolder;  ///< the folder exists but holds nothing; else it is missing
    bool secondGroupVisited;
  };
  for (const Case& c : {Case{"Q", true, false}, Case{"Q", false, false}, Case{"x", true, true},
                        Case{"N", false, true}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0", "rec.food 0"});
    if (c.emptyFolder) std::filesystem::create_directories(site.path(Site::groupPath("comp.misc")));
    site.addSimpleArticle("rec.food", 1, "food");
    Finished run = runProgram(site, doorBinary(), c.key);
    EXPECT_EQ(run.code(), 0) << c.key << run.output;
    EXPECT_EQ(lineAfter(run, "Reading..."), "no new articles") << c.key << run.output;
    EXPECT_EQ(hasLine(run, "group found=rec.food"), c.secondGroupVisited) << c.key << run.output;
    EXPECT_EQ(site.joinText(), "comp.misc 0\r\nrec.food 0\r\n") << c.key;
  }
}

TEST(Scan, KeysDuringTheScanOfALargeGroup) {
  // 10,000 old entries and 3,000 new articles, nine in ten killed: the
  // progress marks outgrow the small output pipe, which is left unread, so
  // the program blocks in the middle of its scan. The key typed meanwhile is
  // seen at the next look, when the line is read again.
  struct Case {
    const char* key;
    bool sorted;       ///< comp.misc goes on to its selection screen
    bool secondGroup;  ///< rec.food is visited
  };
  // After N the next group's screen comes, after O this group's; Q there ends the run.
  for (const Case& c : {Case{"N", false, true}, Case{"O", true, false}, Case{"Q", false, false}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 10000", "rec.food 0"});
    site.setKill({"Subject: spam"});
    site.addSimpleArticle("comp.misc", 1, "old");
    const std::string old = site.path(Site::groupPath("comp.misc") + "/1");
    for (int n = 2; n <= 10000; ++n)
      ASSERT_EQ(link(old.c_str(),
                     site.path(Site::groupPath("comp.misc") + "/" + std::to_string(n)).c_str()),
                0);
    for (int n = 1; n <= 3000; ++n)
      site.addSimpleArticle("comp.misc", 100000000 + n,
                            n % 10 == 0 ? "news " + std::to_string(n) : "spam");
    site.addSimpleArticle("rec.food", 1, "food");
    Launch how = pipeLaunch(localBinary(), {"-u", "alice"}, site.env());
    how.outputPipeBytes = 4096;
    auto program = launch(how);
    usleep(300000);
    send(*program, c.key);
    if (c.sorted || c.secondGroup) {
      ASSERT_TRUE(waitForOutput(*program, "through this group")) << c.key << tail(program->output);
      send(*program, "Q");
    }
    EXPECT_EQ(waitExit(*program), 0) << c.key;
    const std::string& out = program->output;
    const std::size_t second = out.find("group found=rec.food");
    EXPECT_EQ(second != std::string::npos, c.secondGroup) << c.key;
    EXPECT_EQ(out.substr(0, second).find("Sorting...") != std::string::npos, c.sorted) << c.key;
    // The key came in the middle: some marks were written, not all.
    EXPECT_NE(out.find("100000001k "), std::string::npos) << c.key;
    EXPECT_EQ(out.find("100003000 "), std::string::npos) << c.key;
    if (c.sorted) {
      std::smatch count;
      ASSERT_TRUE(std::regex_search(out, count, std::regex("comp.misc Articles: ([0-9]+)")))
          << c.key;
      EXPECT_GT(std::stoi(count[1]), 0);
      EXPECT_LT(std::stoi(count[1]), 300);
    }
    EXPECT_EQ(site.joinText(), "comp.misc 10000\r\nrec.food 0\r\n") << c.key;
  }
}

TEST(Scan, TableHoldsTheProfilesCapacity) {
  struct Case {
    std::string binary;
    int files;
    const char* header;
  };
  for (const Case& c : {Case{doorBinary(), 250, "comp.misc Articles: 200"},
                        Case{localBinary(), 650, "comp.misc Articles: 600"}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0"});
    for (int n = 1; n <= c.files; ++n)
      site.addSimpleArticle("comp.misc", n, "s" + std::to_string(n));
    Finished run = runProgram(site, c.binary, "");
    EXPECT_EQ(run.code(), 0) << c.header;
    EXPECT_NE(run.output.find(c.header), std::string::npos) << c.header;
  }
}

TEST(Scan, VanishedOrOddEntriesArePassedOver) {
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  site.addSimpleArticle("comp.misc", 1, "real");
  // A dangling link is what expiry leaves between the listing and the read;
  // a directory and a FIFO named like articles must not stop the scan either.
  ASSERT_EQ(symlink("/nonexistent/article", site.path(Site::groupPath("comp.misc") + "/2").c_str()),
            0);
  std::filesystem::create_directories(site.path(Site::groupPath("comp.misc") + "/3"));
  ASSERT_EQ(mkfifo(site.path(Site::groupPath("comp.misc") + "/4").c_str(), 0644), 0);
  Finished run = runProgram(site, doorBinary(), "");
  EXPECT_EQ(run.code(), 0) << run.output;
  EXPECT_EQ(lineAfter(run, "Reading..."), "1 ") << run.output;
  EXPECT_NE(run.output.find("comp.misc Articles: 1"), std::string::npos);
}

namespace {

// Copies up to `limit` articles of a corpus group (always including `must`)
// into the scratch spool under their own numbers.
std::vector<long> copyCorpusGroup(const Site& site, const std::string& group, std::size_t limit,
                                  const std::vector<long>& must) {
  namespace fs = std::filesystem;
  std::vector<long> numbers;
  for (const auto& entry : fs::directory_iterator(sharedDir() + "/usenet-1993/" + group))
    numbers.push_back(std::stol(entry.path().filename().string()));
  std::sort(numbers.begin(), numbers.end());
  std::vector<long> chosen(must);
  for (long n : numbers) {
    if (chosen.size() >= limit) break;
    if (std::find(chosen.begin(), chosen.end(), n) == chosen.end()) chosen.push_back(n);
  }
  for (long n : chosen) {
    std::ifstream in(sharedDir() + "/usenet-1993/" + group + "/" + std::to_string(n),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    site.write(Site::groupPath(group) + "/" + std::to_string(n), text.str());
  }
  return chosen;
}

}  // namespace

TEST(Scan, RealArticlesWithTheirOwnNumbers) {
  VANTREL_NEEDS_CORPUS(std::string(VANTREL_SHARED_DIR) + "/usenet-1993");
  Site site = makeSite();
  site.setJoin({"sci.space 0", "comp.graphics 0"});
  auto space = copyCorpusGroup(site, "sci.space", 150, {60877});
  auto graphics = copyCorpusGroup(site, "comp.graphics", 150, {38416});
  // Read the first group with X (catch up) so that its highest kept number is
  // recorded, then leave the second with Q.
  auto program = launch(pipeLaunch(localBinary(), {"-u", "alice"}, site.env()));
  ASSERT_TRUE(waitForOutput(*program, "through this group")) << program->output;
  send(*program, "X");
  ASSERT_TRUE(waitForOutput(*program, "group found=comp.graphics"));
  ASSERT_TRUE(waitUntil(*program, [&] {
    auto at = program->output.find("group found=comp.graphics");
    return program->output.find("through this group", at) != std::string::npos;
  }));
  send(*program, "Q");
  EXPECT_EQ(waitExit(*program), 0);
  const std::string& out = program->output;
  // 38416 is the copy of sci.space/60877: skipped with "s" in comp.graphics.
  auto graphicsAt = out.find("group found=comp.graphics");
  EXPECT_NE(out.find("38416s ", graphicsAt), std::string::npos);
  EXPECT_NE(out.find("60877 "), std::string::npos);
  EXPECT_EQ(out.find("60877s "), std::string::npos);
  long highestSpace = *std::max_element(space.begin(), space.end());
  EXPECT_NE(site.joinText().find("sci.space " + std::to_string(highestSpace) + "\r\n"),
            std::string::npos)
      << site.joinText();
}
