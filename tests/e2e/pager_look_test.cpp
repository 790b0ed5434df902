// The pager's look that a site turns on (static keys pagerstatus, wrap and
// headers) and the keys that work on every site: a real 1993 article with
// 511-character lines shown whole, the status row's place in percent as
// the reader pages forward and back, the short header and all headers,
// rot13 of the body, and q leaving an article as its end does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "driver.h"
#include "profile.h"
#include "site.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

/// The three options as the demo site sets them.
const std::string AllOptions = "pagerstatus: yes\r\nwrap: yes\r\nheaders: short\r\n";

/// A site reading `group` from 0, with the static lines added.
Site siteReading(const std::string& group, const std::string& staticLines) {
  Site site = makeSite();
  site.setJoin({group + " 0"});
  if (!staticLines.empty()) site.setStatic(staticLines);
  return site;
}

/// True when screen rows from `row` on are exactly `rows` first..last.
bool rowsShow(Program& p, const std::vector<std::string>& rows, int first, int last, int row = 1) {
  for (int n = first; n <= last; ++n, ++row)
    if (screenRow(p, row) != rows[n]) return false;
  return true;
}

/// Waits until the page shows rows first..last from row 1 with the status
/// row right below them starting with `status`.
::testing::AssertionResult pageWithStatus(Program& p, const std::vector<std::string>& rows,
                                          int first, int last, const std::string& status) {
  const int below = last - first + 2;
  if (waitUntil(p, [&] {
        return rowsShow(p, rows, first, last) && screenRow(p, below).rfind(status, 0) == 0;
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected rows " << first << " to " << last << " and " << status << ", screen:\n"
         << screenText(p);
}

/// Sends the keys and waits for the status row that follows them.
bool sendAndWaitForStatus(Program& p, const std::string& keys) {
  const std::size_t from = p.output.size();
  send(p, keys);
  return waitUntil(p, [&] {
    return p.output.find("% --", from) != std::string::npos ||
           p.output.find("-- end --", from) != std::string::npos;
  });
}

std::vector<std::string> fileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmedRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

}  // namespace

TEST(PagerLook, RealArticleWithLongLinesShownWholeUnderTheShortHeader) {
  VANTREL_NEEDS_CORPUS(std::string(VANTREL_SHARED_DIR) + "/usenet-1993");
  const std::string source = sharedDir() + "/usenet-1993/sci.crypt/15299";
  const std::vector<std::string> lines = fileLines(source);
  ASSERT_EQ(lines.size(), 125u);
  ASSERT_EQ(lines[91].size(), 511u);  // its line 92, the first of two such
  Site site = siteReading("sci.crypt", AllOptions);
  {
    std::ifstream in(source, std::ios::binary);
    site.write(Site::groupPath("sci.crypt") + "/15299",
               std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  auto reader = startReading(site, true);
  Program& p = *reader;

  // Four headers (the 88-character Newsgroups: line over two rows), the
  // empty row, the body; the place below the page.
  const std::vector<std::string> top = {
      lines[2], lines[3].substr(0, 79), lines[3].substr(79), lines[4], lines[6],
      "",       lines[14].substr(0, 79)};
  ASSERT_TRUE(waitUntil(p, [&] { return rowsShow(p, top, 0, 6); })) << screenText(p);
  const std::regex place("-- ([0-9]+)% --  space: more  u: back  n: next  q: leave  \\?: help");
  std::smatch found;
  ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, 23).rfind("-- ", 0) == 0; }));
  std::string status = screenRow(p, 23);
  ASSERT_TRUE(std::regex_match(status, found, place)) << status;
  int lastPercent = std::stoi(found[1]);
  EXPECT_GT(lastPercent, 0);
  EXPECT_LT(lastPercent, 30);

  // h shows every header (the 150-character Xref: line over two rows), h again four.
  ASSERT_TRUE(sendAndWaitForStatus(p, "h"));
  EXPECT_EQ(screenRow(p, 1), lines[0].substr(0, 79));
  EXPECT_EQ(screenRow(p, 2), lines[0].substr(79));
  EXPECT_EQ(screenRow(p, 3), lines[1].substr(0, 79));
  ASSERT_TRUE(sendAndWaitForStatus(p, "h"));
  ASSERT_TRUE(rowsShow(p, top, 0, 6)) << screenText(p);

  // Half pages forward (11 rows, so every 7 rows are once on one screen)
  // until the 511-character line is seen whole over 7 rows; the place
  // only grows, and the article's end says so.
  const std::string longLine = trimmedRight(lines[91]);
  ASSERT_GT(longLine.size(), 6u * 79);  // 7 rows: 6 full and the rest
  bool seenWhole = false;
  for (int press = 0; press < 30 && screenRow(p, 24).rfind("-- end --", 0) != 0; ++press) {
    ASSERT_TRUE(sendAndWaitForStatus(p, "d")) << screenText(p);
    for (int row = 1; row + 6 <= 24 && !seenWhole; ++row) {
      // The screen's rows lose their trailing blanks; the line's rows are
      // compared so.
      if (screenRow(p, row) != trimmedRight(longLine.substr(0, 79))) continue;
      for (int k = 0; k < 7; ++k)
        EXPECT_EQ(screenRow(p, row + k), trimmedRight(longLine.substr(79 * k, 79)))
            << screenText(p);
      seenWhole = true;
    }
    status = screenRow(p, 24);
    if (std::regex_match(status, found, place)) {
      EXPECT_GE(std::stoi(found[1]), lastPercent) << status;
      lastPercent = std::stoi(found[1]);
    }
  }
  EXPECT_TRUE(seenWhole) << screenText(p);
  EXPECT_EQ(screenRow(p, 24), "-- end --  u: back  ^: top  ?: help  any other key: next article");
  EXPECT_EQ(screenRow(p, 23), trimmedRight(lines.back()).substr(0, 79));
  send(p, "n");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(site.joinText(), "sci.crypt 15299\r\n");
}

TEST(PagerLook, PercentAndBackCountScreenRowsOfWrappedLines) {
  // 43 lines, one of them 150 characters: 44 rows, 22 on the door's page.
  std::vector<std::string> lines = {"From: Bob Jones <bob@example.org>", "Newsgroups: comp.misc",
                                    "Subject: rows", "Date: Mon, 5 Jun 1995 12:34:56 GMT", ""};
  std::vector<std::string> rows = lines;
  for (int n = 5; n < 43; ++n) {
    if (n == 12) {
      lines.push_back(std::string(79, 'A') + std::string(71, 'B'));
      rows.push_back(std::string(79, 'A'));
      rows.push_back(std::string(71, 'B'));
      continue;
    }
    lines.push_back("body line " + std::to_string(n));
    rows.push_back(lines.back());
  }
  ASSERT_EQ(rows.size(), 44u);
  Site site = siteReading("comp.misc", AllOptions);
  site.write(Site::groupPath("comp.misc") + "/1", joinLines(lines, "\n"));
  auto reader = startReading(site, true);
  Program& p = *reader;

  ASSERT_TRUE(pageWithStatus(p, rows, 0, 21, "-- 50% --"));
  // Space: 20 rows more (42 of 44); the screen scrolls and the status row
  // is the last one.
  send(p, " ");
  ASSERT_TRUE(waitUntil(p, [&] {
    return rowsShow(p, rows, 19, 41) && screenRow(p, 24).rfind("-- 95% --", 0) == 0;
  })) << screenText(p);
  // u goes back 11 rows from the counter (42): the page that ends at row 31,
  // wrapped line included.
  send(p, "u");
  ASSERT_TRUE(pageWithStatus(p, rows, 10, 31, "-- 72% --"));
  send(p, "^");
  ASSERT_TRUE(pageWithStatus(p, rows, 0, 21, "-- 50% --"));
  // / finds a line past the wrapped one at its row: the page from row 41.
  ASSERT_TRUE(sendAndWaitFor(p, "/", "search: "));
  send(p, "BODY LINE 40\r");
  ASSERT_TRUE(pageWithStatus(p, rows, 41, 43, "-- end --"));
  send(p, "^");
  ASSERT_TRUE(pageWithStatus(p, rows, 0, 21, "-- 50% --"));
  send(p, "  ");
  ASSERT_TRUE(waitUntil(p, [&] {
    return rowsShow(p, rows, 21, 43) && screenRow(p, 24).rfind("-- end --", 0) == 0;
  })) << screenText(p);
  send(p, " ");
  EXPECT_EQ(waitExit(p), 0);

  // The console's page is 23 rows: 52%, then the end after one space.
  site.setJoin({"comp.misc 0"});
  auto local = startReading(site, false);
  ASSERT_TRUE(pageWithStatus(*local, rows, 0, 22, "-- 52% --"));
  send(*local, " ");
  ASSERT_TRUE(waitUntil(*local, [&] {
    return rowsShow(*local, rows, 21, 43, 2) && screenRow(*local, 25).rfind("-- end --", 0) == 0;
  })) << screenText(*local);
  send(*local, "n");
  EXPECT_EQ(waitExit(*local), 0);
}

TEST(PagerLook, ShortHeaderAllHeadersAndRot13TwiceOnEverySite) {
  const std::vector<std::string> header = {"Path: hub!site!bob",
                                           "From: Bob Jones <bob@example.org>",
                                           "Newsgroups: comp.misc",
                                           "Subject: a riddle",
                                           "Message-ID: <riddle@example.org>",
                                           "Date: Mon, 5 Jun 1995 12:34:56 GMT",
                                           "Organization: Riddlers"};
  const std::vector<std::string> body = {"Jul qvq gur puvpxra pebff gur ebnq?",
                                         "Why did the chicken cross the road?"};
  const std::vector<std::string> shortHeader = {header[1], header[2], header[3], header[5]};
  // With the options on, the short header comes first and h shows all; on a
  // site without them the whole header comes first. t works on both.
  for (bool options : {true, false}) {
    Site site = siteReading("comp.misc", options ? AllOptions : "");
    std::vector<std::string> lines = header;
    lines.push_back("");
    lines.insert(lines.end(), body.begin(), body.end());
    site.write(Site::groupPath("comp.misc") + "/1", joinLines(lines, "\n"));
    auto reader = startReading(site, true);
    Program& p = *reader;
    auto shows = [&](const std::vector<std::string>& head, const std::string& first,
                     const std::string& second) {
      std::vector<std::string> rows = head;
      rows.insert(rows.end(), {"", first, second});
      return waitUntil(p, [&] { return rowsShow(p, rows, 0, static_cast<int>(rows.size()) - 1); });
    };
    const auto& opening = options ? shortHeader : header;
    const auto& other = options ? header : shortHeader;
    ASSERT_TRUE(shows(opening, body[0], body[1])) << options << screenText(p);
    // The status row follows the page's rows (they go out first).
    if (options) {
      EXPECT_TRUE(waitUntil(p, [&] {
        return screenRow(p, 8) ==
               "-- end --  u: back  ^: top  ?: help  any other key: next article";
      })) << screenText(p);
    }
    send(p, "h");
    ASSERT_TRUE(shows(other, body[0], body[1])) << options << screenText(p);
    send(p, "h");
    ASSERT_TRUE(shows(opening, body[0], body[1])) << options << screenText(p);
    // rot13 turns the body only; twice gives it back.
    send(p, "t");
    ASSERT_TRUE(shows(opening, body[1], body[0])) << options << screenText(p);
    send(p, "t");
    ASSERT_TRUE(shows(opening, body[0], body[1])) << options << screenText(p);
    // The help page names the keys.
    send(p, "?");
    ASSERT_TRUE(waitForScreen(p, "press any key to return")) << screenText(p);
    EXPECT_EQ(screenRow(p, 16), "q - leave the article, as at its end");
    EXPECT_EQ(screenRow(p, 17), "t - rot13 the body (again: as it was)");
    EXPECT_EQ(screenRow(p, 18), "h - all headers, short headers");
    send(p, "!");
    ASSERT_TRUE(shows(opening, body[0], body[1])) << options << screenText(p);
    send(p, "n");
    EXPECT_EQ(waitExit(p), 0) << options;
  }
}

TEST(PagerLook, QMidArticleLeavesItAsItsEndDoes) {
  // Two long articles read with q on their first pages, and read to their
  // ends with space: the same join file, and a next run with nothing new.
  auto article = [](int n) {
    std::vector<std::string> lines = {"From: Bob Jones <bob@example.org>", "Newsgroups: comp.misc",
                                      "Subject: topic " + std::to_string(n),
                                      "Date: Mon, " + std::to_string(n) + " Jun 1995 12:00:00 GMT",
                                      ""};
    for (int line = 5; line < 60; ++line) lines.push_back("body line " + std::to_string(line));
    return joinLines(lines, "\n");
  };
  for (const std::string keys : {"q", "   "}) {
    Site site = siteReading("comp.misc", "");
    site.write(Site::groupPath("comp.misc") + "/1", article(1));
    site.write(Site::groupPath("comp.misc") + "/2", article(2));
    auto reader = startReading(site, true);
    Program& p = *reader;
    ASSERT_TRUE(waitForScreen(p, "Subject: topic 1")) << keys;
    ASSERT_TRUE(waitForScreen(p, "body line 21")) << keys;
    ASSERT_TRUE(sendAndWaitFor(p, keys, "Subject: topic 2")) << keys << screenText(p);
    ASSERT_TRUE(waitForScreen(p, "body line 21")) << keys;
    send(p, keys);
    EXPECT_EQ(waitExit(p), 0) << keys;
    EXPECT_EQ(site.joinText(), "comp.misc 2\r\n") << keys;

    auto next = launch(profileLaunch(site, true));
    ASSERT_TRUE(waitForOutput(*next, GroupMenuStart)) << keys << next->output;
    EXPECT_EQ(next->output.find("Subject: topic"), std::string::npos) << keys;
    send(*next, "\r");
    EXPECT_EQ(waitExit(*next), 0) << keys;
  }
}
