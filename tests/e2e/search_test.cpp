// Finding things as a caller does: "/" on the selection screen of a real 1993
// group (a subject and an author on later pages, round past the last page,
// nothing found), "/" in the pager (a word on a later page of an article),
// and L, an article by its Message-ID from the spool and from a private INN,
// with the texts that cannot be Message-IDs refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/inn_server.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

const std::string Footer = "more on later screen(s)";
const std::string Corpus = std::string(VANTREL_SHARED_DIR) + "/usenet-1993";

int promptRow(bool door) { return door ? 22 : 23; }
int pagerPage(bool door) { return door ? 22 : 23; }

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// An article line of ASCII as the pager shows it: tabs to the next of
/// every eighth column, blanks at its end dropped, from 80 characters on
/// cut to 78 and "<".
std::string shownLine(const std::string& line) {
  std::string shown;
  for (const char c : line) {
    shown += c == '\t' ? ' ' : c;
    while (c == '\t' && shown.size() % 8 != 0) shown += ' ';
  }
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown.size() >= 80 ? shown.substr(0, 78) + "<" : shown;
}

/// The lines of a text, each without its LF (or CR LF).
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

/// The value of the first header of that name (with its colon) in an article's text.
std::string headerOf(const std::string& article, const std::string& name) {
  for (const std::string& line : textLines(article)) {
    if (line.empty()) break;
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
      return line.substr(line.find_first_not_of(' ', name.size()));
  }
  return "";
}

/// The first `count` articles of a corpus group, copied into the site's spool
/// under their own numbers; their numbers.
std::vector<long> copyCorpus(const Site& site, const std::string& group, std::size_t count) {
  std::vector<long> numbers;
  for (const std::string& path : test_support::usenet1993Articles(group, count)) {
    const std::string name = std::filesystem::path(path).filename().string();
    site.write(Site::groupPath(group) + "/" + name, fileText(path));
    numbers.push_back(std::stol(name));
  }
  return numbers;
}

/// Waits for a selection page drawn after output position `from` (its status
/// row, which is drawn last) and lets the rest of it come.
bool pageAfter(Program& program, std::size_t from) {
  const bool drawn = waitForOutput(program, Footer, 10000, from);
  pump(program, 30);
  return drawn;
}

/// Every selection page, from the first on, as the screen shows it; the
/// walk ends back on the first page (">" on the last goes round).
std::vector<std::string> walkPages(Program& program) {
  std::vector<std::string> pages = {screenText(program)};
  for (int guard = 0; guard < 20; ++guard) {
    const std::size_t from = program.output.size();
    send(program, ">");
    EXPECT_TRUE(pageAfter(program, from)) << screenText(program);
    if (screenText(program) == pages.front()) break;
    pages.push_back(screenText(program));
  }
  return pages;
}

/// The page (from 0) whose screen shows the text; -1 when none does.
int pageShowing(const std::vector<std::string>& pages, const std::string& text) {
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

/// The screen row (from 3) of the article line showing the text; 0 when none does.
int lineShowing(Program& program, const std::string& text) {
  for (int row = 3; row < 3 + 20; ++row)
    if (screenRow(program, row).find(text) != std::string::npos) return row;
  return 0;
}

/// The rows whose column 2 holds the search's mark.
std::vector<int> markedRows(Program& program) {
  std::vector<int> rows;
  for (int row = 3; row < 3 + 20; ++row)
    if (cellChar(program, 2, row) == '>') rows.push_back(row);
  return rows;
}

/// Types "/" and the text, and waits for the page it brings.
bool searchFor(Program& program, const std::string& text) {
  const std::size_t from = program.output.size();
  send(program, "/");
  if (!waitForOutput(program, "search: ", 10000, from)) return false;
  send(program, text + "\r");
  return pageAfter(program, from + 8);
}

/// The text with ASCII letters in lower case.
std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

/// How many of the group's articles hold the text in their Subject: or
/// From: header, ASCII case aside.
int headersHolding(const std::string& group, const std::vector<long>& numbers,
                   const std::string& text) {
  int held = 0;
  for (long n : numbers) {
    const std::string article = fileText(Corpus + "/" + group + "/" + std::to_string(n));
    if (lowered(headerOf(article, "Subject:") + "\n" + headerOf(article, "From:"))
            .find(lowered(text)) != std::string::npos)
      ++held;
  }
  return held;
}

}  // namespace

TEST(Search, SelectionScreenFindsSubjectsAndAuthorsOnLaterPagesAndGoesRound) {
  VANTREL_NEEDS_CORPUS(Corpus + "/sci.space");
  // Each text is in one article only (its subject, or its author's name),
  // typed in another case than the article's.
  const std::string subject = "MAGELLAN venus";  // "Re: Magellan Venus Maps (Thanks)"
  const std::string author = "nick SZABO";       // "Nick Szabo"
  const std::string early = "celebrate liberty";
  for (bool door : {true, false}) {
    Site site = makeSite();
    site.setJoin({"sci.space 0"});
    const std::vector<long> numbers = copyCorpus(site, "sci.space", 60);
    ASSERT_EQ(headersHolding("sci.space", numbers, subject), 1);
    ASSERT_EQ(headersHolding("sci.space", numbers, author), 1);
    auto program = startAtSelection(site, door);
    Program& p = *program;
    const std::vector<std::string> pages = walkPages(p);
    ASSERT_GE(pages.size(), 3U) << door;
    const int subjectPage = pageShowing(pages, "Magellan Venus Maps");
    const int authorPage = pageShowing(pages, "Nick Szabo");
    ASSERT_GT(subjectPage, 0) << "the subject must be on a later page";
    ASSERT_GT(authorPage, 0) << "the author must be on a later page";

    // From the first page, the page of each, its line marked, and only it.
    ASSERT_TRUE(searchFor(p, subject)) << screenText(p);
    EXPECT_EQ(screenText(p).substr(0, 40), pages[subjectPage].substr(0, 40));
    int row = lineShowing(p, "Magellan Venus Maps");
    ASSERT_GT(row, 0) << screenText(p);
    EXPECT_EQ(markedRows(p), std::vector<int>{row}) << screenText(p);
    EXPECT_EQ(screenRow(p, row).substr(0, 1), std::string(1, static_cast<char>('a' + row - 3)));

    // The author's page comes next only when it is after this one; either
    // way, / goes round past the last page to find it.
    ASSERT_TRUE(searchFor(p, author)) << screenText(p);
    row = lineShowing(p, "Nick Szabo");
    ASSERT_GT(row, 0) << screenText(p);
    EXPECT_EQ(markedRows(p), std::vector<int>{row}) << screenText(p);

    // Round past the last page: a subject of an earlier page than this.
    const int earlyPage = pageShowing(pages, "Celebrate Liberty");
    ASSERT_GE(earlyPage, 0);
    ASSERT_LT(earlyPage, authorPage);
    ASSERT_TRUE(searchFor(p, early)) << screenText(p);
    EXPECT_GT(lineShowing(p, "Celebrate Liberty"), 0) << screenText(p);
    EXPECT_EQ(markedRows(p).size(), 1U);
    const std::string found = screenText(p);

    // Nothing holds it: "not found", and the same page once a key is pressed.
    send(p, "/");
    ASSERT_TRUE(waitForScreen(p, "search:")) << screenText(p) << tail(p.output, 300);
    send(p, "no such words in 1993\r");
    ASSERT_TRUE(waitForScreen(p, "not found - press any key"));
    EXPECT_EQ(screenRow(p, promptRow(door)), "not found - press any key");
    send(p, "x");
    ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, promptRow(door)).empty(); }));
    // An empty text does nothing either; the page stays as it was.
    send(p, "/");
    ASSERT_TRUE(waitForScreen(p, "search:"));
    send(p, "\r");
    ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, promptRow(door)).empty(); }));
    EXPECT_EQ(screenText(p), found);
    send(p, "Q");
    EXPECT_EQ(waitExit(p), 0);
    EXPECT_EQ(site.joinText(), "sci.space 0\r\n") << "searching reads nothing";
  }
}

TEST(Search, PagerShowsThePageFromTheNextLineHoldingTheWord) {
  VANTREL_NEEDS_CORPUS(Corpus + "/sci.space");
  // The FAQ on constants and equations: a long article, "Gravitational" on
  // its lines 44, 45, 46 and 79, past the first page.
  const std::string faq = fileText(Corpus + "/sci.space/59846");
  const std::vector<std::string> lines = textLines(faq);
  for (bool door : {true, false}) {
    Site site = makeSite();
    site.setJoin({"sci.space 0"});
    site.write(Site::groupPath("sci.space") + "/59846", faq);
    auto program = startReading(site, door);
    Program& p = *program;
    ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, 1) == shownLine(lines[0]); }))
        << screenText(p);
    // Each / goes on from the line after the page shown: the first line
    // after the first page that holds the word, then the next after that page.
    std::size_t shownLast = static_cast<std::size_t>(pagerPage(door)) - 1;
    for (int round = 0; round < 2; ++round) {
      std::size_t hit = shownLast + 1;
      while (hit < lines.size() && lowered(lines[hit]).find("gravitational") == std::string::npos)
        ++hit;
      ASSERT_LT(hit, lines.size()) << "the word must be further on, round " << round;
      send(p, "/");
      ASSERT_TRUE(waitForScreen(p, "search:"));
      send(p, "gravITATional\r");
      ASSERT_TRUE(waitUntil(p, [&] { return screenRow(p, 1) == shownLine(lines[hit]); }))
          << "round " << round << " expected line " << hit << ":\n"
          << screenText(p);
      shownLast = std::min(lines.size() - 1, hit + pagerPage(door) - 1);
      EXPECT_EQ(screenRow(p, pagerPage(door)), shownLine(lines[shownLast]));
    }
    // A word the rest of the article does not hold: "not found", the page again.
    const std::string page = screenText(p);
    send(p, "/");
    ASSERT_TRUE(waitForScreen(p, "search:"));
    send(p, "Subject\r");
    ASSERT_TRUE(waitForScreen(p, "not found - press any key")) << screenText(p);
    send(p, "x");
    ASSERT_TRUE(waitUntil(p, [&] { return screenText(p) == page; })) << screenText(p);
    // An empty text does nothing: the same page.
    std::size_t from = p.output.size();
    send(p, "/");
    ASSERT_TRUE(waitForOutput(p, "search: ", 10000, from));
    from = p.output.size();
    send(p, "\r");
    ASSERT_TRUE(waitForOutput(p, shownLine(lines[shownLast]), 10000, from));
    pump(p, 50);
    EXPECT_EQ(screenText(p), page);
    send(p, "n");
    EXPECT_EQ(waitExit(p), 0);
  }
}

namespace {

/// A spool group of three articles with their Message-IDs, read up to 100.
Site lookupSite() {
  Site site = makeSite();
  site.setJoin({"comp.misc 100"});
  const char* subjects[] = {"first of three", "second of three", "third of three"};
  for (int i = 0; i < 3; ++i)
    site.addArticle("comp.misc", 101 + i,
                    {"From: Bob Jones <bob@example.org>", "Newsgroups: comp.misc",
                     std::string("Subject: ") + subjects[i], "Date: Mon, 5 Jun 1995 12:34:56 GMT",
                     "Message-ID: <" + std::to_string(101 + i) + ".lookup@example.org>"},
                    "Body of " + std::to_string(101 + i) + ".\n");
  return site;
}

/// A screen with its clock's hh:mm:ss left out.
std::string clockAside(const std::string& screen) {
  return std::regex_replace(screen, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:mm:ss");
}

/// Types L and the answer, and waits for the text to be shown after it.
bool lookUp(Program& program, const std::string& answer, const std::string& shown) {
  const std::size_t from = program.output.size();
  send(program, "L");
  if (!waitForOutput(program, "Message-ID: ", 10000, from)) return false;
  send(program, answer + "\r");
  return waitForScreen(program, shown);
}

}  // namespace

TEST(Lookup, ByMessageIdOnTheSpoolFromTheSelectionScreenAndThePager) {
  for (bool door : {true, false}) {
    Site site = lookupSite();
    auto program = startAtSelection(site, door);
    Program& p = *program;
    const std::string page = screenText(p);
    // With or without brackets; the article, then the page again.
    for (const std::string typed : {"<103.lookup@example.org>", " 103.lookup@example.org"}) {
      ASSERT_TRUE(lookUp(p, typed, "Body of 103.")) << typed << "\n" << screenText(p);
      EXPECT_EQ(screenRow(p, 3), "Subject: third of three");
      const std::size_t from = p.output.size();
      send(p, "n");
      ASSERT_TRUE(pageAfter(p, from));
      EXPECT_EQ(clockAside(screenText(p)), clockAside(page));
    }
    // Texts that cannot be Message-IDs, and one no article has.
    const std::string lessThan250(247, 'x');
    const std::pair<std::string, std::string> refused[] = {
        {"103.lookup example.org", "not a Message-ID - it holds a space"},
        {"103.lookup.example.org", "not a Message-ID - it has no @"},
        {"<103.lookup@example.org", "not a Message-ID - its < has no >"},
        {"<nobody@example.org>", "no such article"},
    };
    for (const auto& [typed, notice] : refused) {
      ASSERT_TRUE(lookUp(p, typed, notice + " - press any key")) << typed << "\n" << screenText(p);
      const std::size_t from = p.output.size();
      send(p, "x");
      ASSERT_TRUE(pageAfter(p, from)) << typed;
    }
    if (door) {
      // The serial line editor takes 250 characters: with its brackets, this is 251.
      ASSERT_TRUE(lookUp(p, lessThan250 + "@yz", "it is longer than 250 characters"));
      const std::size_t from = p.output.size();
      send(p, "x");
      ASSERT_TRUE(pageAfter(p, from));
    }
    // An empty answer does nothing but draw the page again.
    std::size_t from = p.output.size();
    send(p, "L");
    ASSERT_TRUE(waitForOutput(p, "Message-ID: ", 10000, from));
    from = p.output.size();
    send(p, "\r");
    ASSERT_TRUE(pageAfter(p, from));
    EXPECT_EQ(p.output.find("press any key", from), std::string::npos);

    // From the pager: reading the first article, the third, then back on
    // the first's page.
    send(p, "a ");
    ASSERT_TRUE(waitForScreen(p, "Body of 101."));
    ASSERT_TRUE(lookUp(p, "102.lookup@example.org", "Body of 102.")) << screenText(p);
    EXPECT_EQ(screenText(p).find("Body of 101."), std::string::npos);
    send(p, "n");
    ASSERT_TRUE(waitForScreen(p, "Body of 101.")) << screenText(p);
    EXPECT_EQ(screenRow(p, 3), "Subject: first of three");
    send(p, "n");
    EXPECT_EQ(waitExit(p), 0);
    // Only what was read through the selection counts: 101, not the 103
    // and 102 looked up, which would pass over unread 102 next time.
    EXPECT_EQ(site.joinText(), "comp.misc 101\r\n");
  }
}

namespace {

#define SKIP_WITHOUT_INN(inn)                                                       \
  do {                                                                              \
    if (sharedDir().empty()) VANTREL_MISSING_TEST_INPUT("no shared 1993 articles"); \
    VANTREL_NEEDS_INN(*(inn));                                                      \
  } while (0)

}  // namespace

TEST(Lookup, ByMessageIdOverNntpFromTheTableAndFromTheServer) {
  // INN numbers the 12 articles 1..12; the caller has read up to 6, so the
  // table holds 7..12 and 1..6 are had only by ARTICLE <id>.
  auto inn = test_support::startInn({{"sci.space"}, "", "", false});
  SKIP_WITHOUT_INN(inn);
  const std::vector<std::string> files = test_support::usenet1993Articles("sci.space", 12);
  test_support::feedInn(*inn, files);
  const std::vector<long> numbers = test_support::innArticleNumbers(*inn, "sci.space");
  ASSERT_EQ(numbers.size(), 12U);
  auto articleAt = [&](long number) {
    return fileText(test_support::innGroupFolder(*inn, "sci.space") + "/" + std::to_string(number));
  };
  const std::string old = articleAt(numbers[2]);
  const std::string inTable = articleAt(numbers[9]);
  for (bool door : {true, false}) {
    Site site = makeSite();
    site.setJoin({"sci.space " + std::to_string(numbers[5])});
    Launch how = profileLaunch(site, door);
    how.env.push_back("NNTPSERVER=" + test_support::innReaderAddress(*inn));
    auto program = launch(how);
    Program& p = *program;
    ASSERT_TRUE(waitForScreen(p, Footer, 30000)) << tail(p.output);
    const std::string page = screenText(p);
    // An old article, not in the table: the server's, by its Message-ID.
    ASSERT_TRUE(lookUp(p, headerOf(old, "Message-ID:"), "Subject: " + headerOf(old, "Subject:")))
        << screenText(p);
    // It has no row for k to kill by: the caller is told, and the page comes back.
    const std::string shown = screenText(p);
    send(p, "k");
    ASSERT_TRUE(waitForScreen(p, "not in this group's list - nothing to kill - press any key"));
    send(p, "x");
    ASSERT_TRUE(waitUntil(p, [&] { return screenText(p) == shown; })) << screenText(p);
    std::size_t from = p.output.size();
    send(p, "n");
    ASSERT_TRUE(pageAfter(p, from));
    // One no server has, and one refused before anything is sent (the line
    // editors take no control key: the unit tests send those).
    for (const auto& [typed, notice] :
         {std::pair{"no.such.article@example.org", "no such article"},
          std::pair{"<a@b> 1", "not a Message-ID - it holds a space"}}) {
      ASSERT_TRUE(lookUp(p, typed, std::string(notice) + " - press any key")) << screenText(p);
      from = p.output.size();
      send(p, "x");
      ASSERT_TRUE(pageAfter(p, from));
    }

    // From the pager of the first row: a row of the table by its
    // Message-ID, then the first row's article again, though the article
    // shown took its place in the file that held it.
    send(p, "a ");
    ASSERT_TRUE(waitForScreen(p, "Path: ")) << screenText(p);
    const std::string first = screenText(p);
    ASSERT_TRUE(
        lookUp(p, headerOf(inTable, "Message-ID:"), "Subject: " + headerOf(inTable, "Subject:")))
        << screenText(p);
    ASSERT_NE(screenText(p), first);
    send(p, "n");
    ASSERT_TRUE(waitUntil(p, [&] { return screenText(p) == first; })) << screenText(p);
    send(p, "n");
    EXPECT_EQ(waitExit(p, 30000), 0);
    EXPECT_NE(page.find("sci.space Articles: 6"), std::string::npos) << page;
  }
}
