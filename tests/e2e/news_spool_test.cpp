// Spools as INN and leafnode keep them on Linux, read through the built
// program: new articles offered in number order from a directory that lists
// them otherwise, group folders named with the whole group name, and
// articles stored in INN's wire format.
#include <dirent.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

/// "Article 007": one date for all, so the subjects put the lines in number order.
std::string articleSubject(long number) {
  std::string digits = std::to_string(number);
  return "Article " + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

/// Writes articles first..last of a group in a shuffled order, so that no
/// file system lists them by number (ext4 lists by hash, tmpfs newest first).
void addShuffled(const Site& site, const std::string& group, long first, long last) {
  std::vector<long> numbers;
  for (long n = first; n <= last; ++n) numbers.push_back(n);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(13));
  for (long n : numbers) site.addSimpleArticle(group, n, articleSubject(n));
}

/// The article numbers of a directory in the order it lists them.
std::vector<long> listingOrder(const std::string& hostDir) {
  std::vector<long> numbers;
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return numbers;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') numbers.push_back(std::stol(entry->d_name));
  closedir(dir);
  return numbers;
}

/// "first first+1 ... last ": the progress line of those articles in order.
std::string marksInOrder(long first, long last) {
  std::string marks;
  for (long n = first; n <= last; ++n) marks += std::to_string(n) + " ";
  return marks;
}

/// The door on a serial line up to its first selection page.
std::unique_ptr<Program> doorAtSelection(const Site& site) {
  auto program = launch(profileLaunch(site, true));
  EXPECT_TRUE(waitForOutput(*program, "through this group")) << tail(program->output);
  return program;
}

/// The progress line a run wrote after "Reading...".
std::string progressLine(const Program& program) {
  std::smatch found;
  if (!std::regex_search(program.output, found, std::regex("Reading\\.\\.\\.\r\n([^\r]*)\r\n")))
    return "<none>";
  return found[1];
}

}  // namespace

TEST(NewsSpool, NewArticlesAreOfferedInNumberOrderAndCatchUpLosesNone) {
  Site site = makeSite();
  site.setJoin({"big.group 0"});
  addShuffled(site, "big.group", 1, 300);
  std::vector<long> listed = listingOrder(site.path(Site::groupPath("big.group")));
  ASSERT_EQ(listed.size(), 300u);
  ASSERT_FALSE(std::is_sorted(listed.begin(), listed.end()))
      << "the directory lists in number order";

  // The table holds 200: the lowest 200, examined in order; X records 200.
  auto first = doorAtSelection(site);
  EXPECT_EQ(progressLine(*first), marksInOrder(1, 200));
  EXPECT_EQ(screenRow(*first, 1), "big.group Articles: 200");
  EXPECT_NE(screenRow(*first, 3).find(articleSubject(1)), std::string::npos)
      << screenRow(*first, 3);
  send(*first, "X");
  EXPECT_EQ(waitExit(*first), 0) << tail(first->output);
  EXPECT_EQ(site.joinText(), "big.group 200\r\n");

  // The next visit offers the rest, none passed over.
  auto second = doorAtSelection(site);
  EXPECT_EQ(progressLine(*second), marksInOrder(201, 300));
  EXPECT_EQ(screenRow(*second, 1), "big.group Articles: 100");
  EXPECT_NE(screenRow(*second, 3).find(articleSubject(201)), std::string::npos)
      << screenRow(*second, 3);
  send(*second, "Q");
  EXPECT_EQ(waitExit(*second), 0);
}

TEST(NewsSpool, GroupFolderWithTheWholeGroupName) {
  // A long dot-part is cut to 8 characters in the folder built from the
  // name; INN and leafnode keep it whole. The cut folder is used when it
  // exists, so a site migrated from DOS reads as before.
  const std::string group = "comp.os.ms-windows.misc";
  const std::string cutFolder = "news/comp/os/ms-windo/misc";
  const std::string fullFolder = "news/comp/os/ms-windows/misc";
  struct Case {
    const char* what;
    bool inCut;   ///< the cut folder holds article 1
    bool inFull;  ///< the full-name folder holds article 2
    const char* progress;
  };
  for (const Case& c : {Case{"full name only", false, true, "2 "}, Case{"both", true, true, "1 "},
                        Case{"neither", false, false, "no new articles"}}) {
    Site site = makeSite();
    site.setJoin({group + " 0", "rec.food 0"});
    site.write("news/rec/food/5", "Subject: food\n\nBody\n");
    const std::string text = "From: a@b\nNewsgroups: " + group + "\nSubject: s\n\nBody\n";
    if (c.inCut) site.write(cutFolder + "/1", text);
    if (c.inFull) site.write(fullFolder + "/2", text);
    // The group is read (and left with N when it shows articles), then
    // rec.food, whose P goes back to the group once more; Q ends the run.
    auto program = launch(pipeLaunch(doorBinary(), {"-u", "alice"}, site.env()));
    auto screens = [&] { return occurrences(program->output, "through this group"); };
    auto atFood = [&](int screen) {
      return [&, screen] {
        return program->output.find("group found=rec.food") != std::string::npos &&
               screens() == screen;
      };
    };
    const bool shown = c.inCut || c.inFull;
    if (shown) {
      ASSERT_TRUE(waitUntil(*program, [&] { return screens() == 1; })) << c.what;
      send(*program, "N");
    }
    ASSERT_TRUE(waitUntil(*program, atFood(shown ? 2 : 1))) << c.what << tail(program->output);
    send(*program, "P");
    if (shown) {
      ASSERT_TRUE(waitUntil(*program, [&] { return screens() == 3; })) << c.what;
      send(*program, "N");
    }
    ASSERT_TRUE(waitUntil(*program, atFood(shown ? 4 : 2))) << c.what << tail(program->output);
    send(*program, "Q");
    EXPECT_EQ(waitExit(*program), 0) << c.what;
    const std::vector<std::string> lines = outputLines(*program);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.progress), 2)
        << c.what << tail(program->output);
    // The sysop's log (standard error is not the caller's channel here)
    // names the group and both folders looked for, once a run.
    const std::string logLine = "vantrel: group " + group +
                                ": no folder c:\\news\\comp\\os\\ms-windo\\misc" +
                                " or c:\\news\\comp\\os\\ms-windows\\misc\n";
    const std::string log = stderrText(*program);
    EXPECT_EQ(occurrences(log, logLine), shown ? 0 : 1) << c.what << log;
    EXPECT_EQ(log.find("rec.food"), std::string::npos) << c.what << log;
  }
}

namespace {

/// An article as INN stores it with "wireformat: true": CR LF line ends,
/// a "." doubled at the start of a body line that has one, and a last line
/// holding a single ".".
const std::string WireArticle =
    "From: Chris Doe <chris@example.org>\r\n"
    "Newsgroups: comp.misc\r\n"
    "Subject: dots\r\n"
    "Date: Mon, 5 Jun 1995 12:34:56 GMT\r\n"
    "\r\n"
    "..Chris\r\n"
    "plain line\r\n"
    "...\r\n"
    ".\r\n";

/// The article it holds, line by line.
const std::vector<std::string> WireArticleLines = {"From: Chris Doe <chris@example.org>",
                                                   "Newsgroups: comp.misc",
                                                   "Subject: dots",
                                                   "Date: Mon, 5 Jun 1995 12:34:56 GMT",
                                                   "",
                                                   ".Chris",
                                                   "plain line",
                                                   ".."};

/// Waits until the pager shows exactly these lines from row 1, and nothing under them.
::testing::AssertionResult pagerShows(Program& program, const std::vector<std::string>& lines) {
  bool shown = waitUntil(program, [&] {
    for (std::size_t row = 0; row < lines.size(); ++row)
      if (screenRow(program, static_cast<int>(row) + 1) != lines[row]) return false;
    return screenRow(program, static_cast<int>(lines.size()) + 1).empty();
  });
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "screen:\n" << screenText(program);
}

}  // namespace

TEST(NewsSpool, WireFormatArticleInThePagerThroughWAndInAReply) {
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  site.write(Site::groupPath("comp.misc") + "/1", WireArticle);
  writeScript(site, "bin/edit.sh", "true\n");
  auto program = startReading(site, false, {"-e", site.path("bin/edit.sh")});
  Program& p = *program;
  ASSERT_TRUE(pagerShows(p, WireArticleLines));

  send(p, "w");
  ASSERT_TRUE(waitForScreen(p, "file name:")) << screenText(p);
  ASSERT_TRUE(sendAndWaitFor(p, "c:/saved.txt\r", WrittenNotice)) << screenText(p);
  send(p, " ");
  ASSERT_TRUE(pagerShows(p, WireArticleLines));

  send(p, "r");
  ASSERT_TRUE(waitForScreen(p, "Reply-To:")) << screenText(p);
  ASSERT_TRUE(sendAndWaitFor(p, "\r", SendQuestion)) << screenText(p);
  ASSERT_TRUE(sendAndWaitFor(p, "s", QueuedNotice)) << screenText(p);
  send(p, " ");
  ASSERT_TRUE(pagerShows(p, WireArticleLines));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0) << screenText(p);

  EXPECT_EQ(site.read("saved.txt"), joinLines(WireArticleLines, "\r\n"));
  const std::string reply = site.read("tmp/alice.mai");
  EXPECT_NE(reply.find("\r\n\r\n> .Chris\r\n> plain line\r\n> ..\r\n"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("> .\r\n"), std::string::npos) << reply;
}

TEST(NewsSpool, OnlyAFileEndingInADotLineWithCrLfIsWireFormat) {
  // Dots in these bodies are the article's own: each is shown as it stands.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string head = "Subject: dots\r\nDate: Mon, 5 Jun 1995 12:34:56 GMT\r\n\r\n";
  const std::vector<std::string> headLines = {"Subject: dots", "Date: Mon, 5 Jun 1995 12:34:56 GMT",
                                              ""};
  auto with = [&](std::vector<std::string> body) {
    std::vector<std::string> lines = headLines;
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
  };
  for (const Case& c :
       {Case{"LF ends", "Subject: dots\nDate: Mon, 5 Jun 1995 12:34:56 GMT\n\n..x\n.\n",
             with({"..x", "."})},
        Case{"a dot line inside", head + "..x\r\n.\r\nlast\r\n", with({"..x", ".", "last"})},
        Case{"no line end after the dot", head + "..x\r\n.", with({"..x", "."})}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0"});
    site.write(Site::groupPath("comp.misc") + "/1", c.text);
    auto program = startReading(site, false);
    EXPECT_TRUE(pagerShows(*program, c.lines)) << c.what;
    send(*program, "n");
    EXPECT_EQ(waitExit(*program), 0) << c.what;
  }
}
