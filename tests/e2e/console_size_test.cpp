// vantrel-local on consoles of several sizes: a window of 24 rows gets the
// door's layout (its page size, prompt row and status row, its pager page),
// one of 25 rows or more the console's own, and one smaller than 80x24 the
// notice before the screens.
#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "profile.h"
#include "site.h"

using namespace e2e;

namespace {

const std::string Group = "comp.misc";

struct Size {
  int cols, rows;
  bool notice;    ///< the size notice comes first, and waits for a key
  int pageSize;   ///< lines of the selection page
  int promptRow;  ///< where "New Group: " and "file name: " are asked
  int statusRow;  ///< the selection screen's status line
  int pagerRows;  ///< lines of the first pager page
  int percent;    ///< the status line's figures for 45 articles
  int more;
};

const Size Sizes[] = {
    {80, 24, false, 19, 22, 23, 22, 42, 26},  // the door's layout
    {80, 25, false, 20, 23, 24, 23, 44, 25},  // the console's own
    {80, 40, false, 20, 23, 24, 23, 44, 25}, {79, 24, true, 19, 22, 23, 22, 42, 26},
    {80, 23, true, 19, 22, 23, 22, 42, 26},
};

std::string traceOf(const Size& size) {
  return std::to_string(size.cols) + "x" + std::to_string(size.rows);
}

// Alice's console session on a window of this size; the notice, when it
// comes, is checked and answered.
std::unique_ptr<Program> startOn(const Site& site, const Size& size) {
  Launch how = profileLaunch(site, false);
  how.rows = size.rows;
  how.cols = size.cols;
  auto program = launch(how);
  const std::string notice = "vantrel-local needs a terminal of 80x24; this one is " +
                             traceOf(size) + "\r\npress any key ";
  if (size.notice) {
    EXPECT_TRUE(waitForOutput(*program, notice)) << program->output;
    send(*program, "k");
  }
  EXPECT_TRUE(waitForOutput(*program, " more on later screen(s)")) << program->output;
  if (!size.notice) {
    EXPECT_EQ(program->output.find("needs a terminal"), std::string::npos);
  }
  return program;
}

}  // namespace

// The selection page: the title on row 1, every line of the page, the
// status line and the prompt on their rows, and the cursor left on the last.
TEST(ConsoleSize, SelectionPageFitsTheWindow) {
  Site site = makeSite();
  site.setJoin({Group + " 100"});
  for (int i = 1; i <= 45; ++i)
    site.addSimpleArticle(Group, 100 + i,
                          "Topic " + std::string(i < 10 ? "0" : "") + std::to_string(i),
                          "Poster <site!p" + std::to_string(i) + ">");
  for (const Size& size : Sizes) {
    SCOPED_TRACE(traceOf(size));
    auto program = startOn(site, size);
    Program& p = *program;
    if (size.cols < 80 || size.rows < 24) {  // the notice was read; the screens need not fit
      send(p, "Q");
      EXPECT_EQ(waitExit(p), 0);
      continue;
    }
    const std::string status = "   " + std::to_string(size.percent) + "% through this group   " +
                               std::to_string(size.more) + " more on later screen(s)";
    ASSERT_TRUE(waitUntil(p, [&] {
      const std::string row = screenRow(p, size.statusRow);
      return row.size() >= status.size() && row.substr(row.size() - status.size()) == status;
    })) << screenText(p);
    EXPECT_EQ(screenRow(p, 1), "comp.misc Articles: 45") << screenText(p);
    EXPECT_EQ(screenRow(p, 2), "");
    EXPECT_EQ(screenRow(p, 3).rfind("a Poster", 0), 0u) << screenText(p);
    EXPECT_NE(screenRow(p, 3).find("Topic 01"), std::string::npos);
    const std::string last = screenRow(p, 2 + size.pageSize);
    EXPECT_EQ(last.rfind(std::string(1, static_cast<char>('a' + size.pageSize - 1)) + " Poster", 0),
              0u)
        << screenText(p);
    EXPECT_NE(last.find("Topic " + std::to_string(size.pageSize)), std::string::npos);
    EXPECT_EQ(screenRow(p, 3 + size.pageSize), "");
    EXPECT_EQ(screenRow(p, size.statusRow).rfind("?=help  ", 0), 0u);
    EXPECT_EQ(screenRow(p, size.rows > 25 ? 25 : size.rows), "");
    send(p, "G");
    ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, size.promptRow) == "New Group:"; }))
        << screenText(p);
    EXPECT_EQ(screenRow(p, 1), "comp.misc Articles: 45") << screenText(p);
    send(p, "\rQ");
    EXPECT_EQ(waitExit(p), 0);
  }
}

// The pager: a page of pagerRows lines from row 1, the "file name: " prompt
// on the prompt row, and Space moving on as the door's pager does.
TEST(ConsoleSize, PagerPageFitsTheWindow) {
  Site site = makeSite();
  std::vector<std::string> lines = {"From: Bob Jones <bob@example.org>", "Newsgroups: " + Group,
                                    "Subject: a long one", "Date: Mon, 5 Jun 1995 12:00:00 GMT",
                                    ""};
  for (int n = 5; n < 60; ++n) lines.push_back("body line " + std::to_string(n));
  site.write(Site::groupPath(Group) + "/1", joinLines(lines, "\n"));
  for (const Size& size : Sizes) {
    if (size.notice) continue;     // the selection test has read the notice
    site.setJoin({Group + " 0"});  // the run before read the article
    SCOPED_TRACE(traceOf(size));
    auto program = startOn(site, size);
    Program& p = *program;
    send(p, "@ ");
    auto pageFrom = [&](int first, int count) {
      for (int row = 1; row <= count; ++row)
        if (screenRow(p, row) != lines[first + row - 1]) return false;
      return true;
    };
    ASSERT_TRUE(waitUntil(p, [&] {
      return pageFrom(0, size.pagerRows) && screenRow(p, size.pagerRows + 1).empty();
    })) << screenText(p);
    send(p, "w");
    ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, size.promptRow) == "file name:"; }))
        << screenText(p);
    EXPECT_EQ(screenRow(p, 1), lines[0]) << screenText(p);
    send(p, "\r");
    // Space adds pagerRows - 2 lines; the screen scrolls up to show them (a
    // taller window than the layout's has room below, and is not checked).
    if (size.rows <= 25) {
      const int step = size.pagerRows - 2;
      ASSERT_TRUE(waitUntil(p, [&] { return pageFrom(0, size.pagerRows); })) << screenText(p);
      send(p, " ");
      ASSERT_TRUE(waitUntil(p, [&] { return pageFrom(step - 1, size.pagerRows + 1); }))
          << screenText(p);
    }
    send(p, "n");
    EXPECT_EQ(waitExit(p), 0);
  }
}
