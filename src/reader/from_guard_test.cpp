#include "reader/from_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/command_line.h"
#include "support/reply_fixture.h"

namespace {

using reply_fixture::countOf;
using reply_fixture::OwnFrom;
using reply_fixture::splitLines;

class FromGuard : public reply_fixture::ReplySite {};

TEST_F(FromGuard, CheckFromLineLeavesATrustedUsersLinesAlone) {
  sessionOptions.trusted = true;
  bool headerEnded = false;
  std::string output = captureOutput([&] {
    EXPECT_EQ(restoredFromLine("From: mallory@evil", headerEnded, true), "From: mallory@evil");
    EXPECT_EQ(restoredFromLine("", headerEnded, true), "");
  });
  EXPECT_EQ(output, "");
}

TEST_F(FromGuard, CheckFromLineRestoresAnUntrustedUsersFromLine) {
  sessionOptions.trusted = false;
  struct Case {
    std::string line;
    bool ended;  // header ended before the line
    std::string sent;
    bool altered;  // the notice is due
  };
  const Case cases[] = {
      {OwnFrom, false, OwnFrom, false},
      {"From: mallory@evil", false, OwnFrom, true},
      {"from: mallory@evil", false, OwnFrom, true},
      {"From:mallory@evil", false, OwnFrom, true},
      {"FROM : mallory@evil", false, OwnFrom, true},
      {"From:", false, OwnFrom, true},
      {"From alice  Tue, 3 Nov 92 14:05:09 MST remote from mysite", false,
       "From alice  Tue, 3 Nov 92 14:05:09 MST remote from mysite", false},
      {"Reply-To: mallory@evil", false, "Reply-To: mallory@evil", false},
      {"\tFrom: folded", false, "\tFrom: folded", false},
      {"From: mallory@evil", true, "From: mallory@evil", false},
  };
  for (const Case& c : cases) {
    bool headerEnded = c.ended;
    std::string quiet =
        captureOutput([&] { EXPECT_EQ(restoredFromLine(c.line, headerEnded, false), c.sent); });
    EXPECT_EQ(quiet, "") << c.line;
    EXPECT_EQ(headerEnded, c.ended);
    std::string shown = captureOutput([&] { restoredFromLine(c.line, headerEnded, true); });
    EXPECT_EQ(shown.find("From: line was changed from") != std::string::npos, c.altered) << c.line;
    if (c.altered) {
      EXPECT_NE(shown.find(c.line + " to"), std::string::npos);
      EXPECT_NE(shown.find("alice@mysite.example.org (Alice Smith)"), std::string::npos);
      EXPECT_NE(shown.find("and has been changed back.  if you need"), std::string::npos);
      EXPECT_NE(shown.find("to change From:, run as a trusted user."), std::string::npos);
      EXPECT_NE(shown.find("adding a Reply-To: is probably better"), std::string::npos);
    }
  }
  bool headerEnded = false;
  EXPECT_EQ(restoredFromLine("", headerEnded, true), "");
  EXPECT_TRUE(headerEnded);
}

TEST_F(FromGuard, LinesToSendKeepAnUntrustedUserToTheProgramsLines) {
  writeArticle("From: Bob Jones <bob@far.example.com>\nSubject: Widgets\n\nbody\n");
  ReplyDraft draft = draftFor();
  const std::vector<std::string> written = splitLines(replyFileFor(draft), "\r\n");
  ASSERT_EQ(written[6], OwnFrom);
  // Each case edits the reply as written; `sent` is what goes out when the
  // user is not trusted (a trusted user's edit goes out as it is).
  auto edited = [&](auto change) {
    std::vector<std::string> lines = written;
    change(lines);
    return lines;
  };
  auto erase = [](std::vector<std::string>& lines, std::size_t at) {
    lines.erase(lines.begin() + at);
  };
  auto insert = [](std::vector<std::string>& lines, std::size_t at, const std::string& line) {
    lines.insert(lines.begin() + at, line);
  };
  struct Case {
    const char* what;
    std::vector<std::string> reply;
    std::vector<std::string> sent;
    int notices;
  };
  const Case cases[] = {
      {"unchanged", written, written, 0},
      {"envelope rewritten", edited([](auto& l) {
         l[0] = "From mallory  Tue, 3 Nov 92 remote from evil";
         l[3] = "       for x";
       }),
       written, 0},
      {"From: changed", edited([](auto& l) { l[6] = "From: mallory@evil (Mallory)"; }), written, 1},
      {"from: in lower case", edited([](auto& l) { l[6] = "from: mallory@evil"; }), written, 1},
      {"From: deleted", edited([&](auto& l) { erase(l, 6); }), edited([&](auto& l) {
         erase(l, 6);
         insert(l, 11, OwnFrom);
       }),
       0},
      {"From: folded", edited([&](auto& l) { insert(l, 7, "\t<mallory@evil>"); }), written, 0},
      {"second From: added", edited([&](auto& l) { insert(l, 8, "From: mallory@evil"); }),
       edited([&](auto& l) { insert(l, 8, OwnFrom); }), 1},
      {"From: in the body", edited([&](auto& l) { l.push_back("From: mallory@evil"); }),
       edited([&](auto& l) { l.push_back("From: mallory@evil"); }), 0},
      // Lines the user takes out of the envelope are the program's again; the
      // header lines after them all go out.
      {"trace lines deleted", edited([](auto& l) { l.erase(l.begin() + 1, l.begin() + 4); }),
       written, 0},
      {"envelope and trace lines deleted",
       edited([](auto& l) { l.erase(l.begin(), l.begin() + 4); }), written, 0},
      {"envelope deleted, From: changed", edited([&](auto& l) {
         erase(l, 0);
         l[5] = "From: mallory@evil";
       }),
       written, 1},
      {"no empty line and no From:",
       {written[0], written[1], written[2], written[3], "To: bob"},
       {written[0], written[1], written[2], written[3], "To: bob", OwnFrom},
       0},
      {"shorter than its envelope",
       {"From mallory"},
       {written[0], written[1], written[2], written[3], OwnFrom},
       0},
  };
  for (const Case& c : cases) {
    sessionOptions.trusted = false;
    std::vector<std::string> sent;
    std::string shown = captureOutput([&] { sent = linesToSend(draft, c.reply, true); });
    EXPECT_EQ(sent, c.sent) << c.what;
    EXPECT_EQ(countOf(shown, "From: line was changed from"), c.notices) << c.what;
    EXPECT_EQ(captureOutput([&] { linesToSend(draft, c.reply, false); }), "") << c.what;
    sessionOptions.trusted = true;
    EXPECT_EQ(linesToSend(draft, c.reply, true), c.reply) << c.what;
  }
}

}  // namespace
