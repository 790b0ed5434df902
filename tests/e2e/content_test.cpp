// What reaches the caller's terminal from articles: control bytes of an
// article never act (the bytes on the channel hold none, the rows show a
// stand-in for each, a terminal that answers queries gets none to answer),
// and MIME and charsets read right on a utf-8 and a cp437 setting.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

const std::string Group = "comp.misc";
const std::string GroupDir = Site::groupPath(Group);

/// The injection: window titles and the clipboard (OSC 0, 2, 52), a device
/// control string, the cursor report, device attributes and window size
/// queries (CSI 6n, c, 21t), a lone ESC, BEL, BS, FF, NUL and the 8-bit CSI.
const std::string Payload =
    std::string("\x1b]0;owned\x07\x1b]2;t2\x1b\\\x1b]52;c;cm0gLXJmIH4vKg==\x07") +
    "\x1bP1$qm\x1b\\\x1b[6n\x1b[c\x1b[21t\x1b" + "X\x07\x08\x0c" + std::string(1, '\0') + "\x9b" +
    "6n";

std::vector<std::string> injectionLines() {
  return {"From: Mallory" + Payload + " <mallory@evil.example>",
          "Newsgroups: " + Group,
          "Subject: Hi" + Payload + " end",
          "Date: Mon, 5 Jun 1995 12:00:00 GMT",
          "",
          "body" + Payload,
          "\ttabbed\tline",
          "last line"};
}

/// A byte that must never reach a terminal of the setting from an article.
bool isControl(unsigned char byte, bool eightBit) {
  if (byte < 0x20 || byte == 0x7F) return true;
  if (eightBit) {
    return byte == 0x90 || byte == 0x98 || byte == 0x9B || byte == 0x9D || byte == 0x9E ||
           byte == 0x9F;
  }
  return false;
}

/// The line as the 8bit setting shows it: a "?" for each control byte, tabs
/// to the next multiple of 8 (pager lines only), cut as the pager cuts.
std::string shownEightBit(const std::string& line, bool expandTab) {
  std::string shown;
  for (char c : line) {
    if (c == '\t' && expandTab) {
      shown.append(8 - shown.size() % 8, ' ');
    } else {
      shown += isControl(static_cast<unsigned char>(c), true) ? '?' : c;
    }
  }
  if (shown.size() >= 80) shown = shown.substr(0, 78) + "<";
  return shown;
}

/// The output with the program's own sequences taken out: cursor moves,
/// clears, reverse, bold and normal, and line ends.
std::string withoutOwnSequences(const std::string& output) {
  static const std::regex own("\x1b\\[[0-9;]*[HfKJm]|\r\n");
  return std::regex_replace(output, own, "");
}

::testing::AssertionResult noControlBytes(const std::string& output, bool eightBit) {
  std::string rest = withoutOwnSequences(output);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(rest[i]);
    bool c1 = !eightBit && byte == 0xC2 && i + 1 < rest.size() &&
              static_cast<unsigned char>(rest[i + 1]) <= 0x9F;
    if (isControl(byte, eightBit) || c1) {
      return ::testing::AssertionFailure() << "control byte " << static_cast<int>(byte) << " at "
                                           << i << " in: " << rest.substr(i < 20 ? 0 : i - 20, 60);
    }
  }
  return ::testing::AssertionSuccess();
}

Site injectionSite() {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  site.write(GroupDir + "/1", joinLines(injectionLines(), "\n"));
  return site;
}

/// Alice's console session with the utf-8 setting, rendered as UTF-8, at
/// its first selection page.
std::unique_ptr<Program> startOnUtf8(const Site& site) {
  Launch how = profileLaunch(site, false);
  how.env.push_back("VANTREL_CHARSET=utf-8");
  how.utf8 = true;
  auto program = launch(how);
  EXPECT_TRUE(waitForScreen(*program, "more on later screen(s)")) << program->output;
  return program;
}

/// The row of the screen whose text holds `part`; 0 when none does.
int rowHolding(Program& program, const std::string& part, bool utf8 = false) {
  for (int row = 1; row <= program.rows; ++row) {
    std::string text = utf8 ? screenRowUtf8(program, row) : screenRow(program, row);
    if (text.find(part) != std::string::npos) return row;
  }
  return 0;
}

}  // namespace

TEST(Content, InjectionArticleShowsHarmlesslyOnBothProfiles) {
  for (bool door : {true, false}) {
    SCOPED_TRACE(door ? "door" : "local");
    Site site = injectionSite();
    auto program = startAtSelection(site, door);
    Program& p = *program;
    // The selection line: author and subject with their stand-ins, each in
    // its column, the size column where it always is.
    std::string author = shownEightBit("Mallory" + Payload, false).substr(0, 20);
    std::string subject = shownEightBit("Hi" + Payload + " end", false).substr(0, 50);
    int row = rowHolding(p, "Mallory");
    ASSERT_GT(row, 0) << screenText(p);
    std::string line = screenRow(p, row);
    EXPECT_EQ(line.substr(2, 20), author);
    EXPECT_EQ(line.substr(28), subject);

    // The pager: every line of the article, stand-ins in place of controls.
    send(p, "@ ");
    ASSERT_TRUE(waitForScreen(p, "last line")) << screenText(p);
    std::vector<std::string> lines = injectionLines();
    for (std::size_t n = 0; n < lines.size(); ++n) {
      EXPECT_EQ(screenRow(p, static_cast<int>(n) + 1), shownEightBit(lines[n], true)) << n;
    }
    send(p, "nQ");
    EXPECT_EQ(waitExit(p), 0);
    EXPECT_TRUE(noControlBytes(p.output, true));
    EXPECT_EQ(p.queriesAnswered, 0);
  }
}

TEST(Content, InjectionArticleShowsHarmlesslyOnUtf8) {
  Site site = injectionSite();
  // A UTF-8 article whose C1 controls are UTF-8 characters.
  site.write(GroupDir + "/2", "From: Eve <eve@evil.example>\nNewsgroups: " + Group +
                                  "\nSubject: c1 \xc2\x9b"
                                  "6n \xc2\x9d"
                                  "0;x\xc2\x9c \xc3\xa4\n"
                                  "Date: Tue, 6 Jun 1995 12:00:00 GMT\n\nc1 \xc2\x9b"
                                  "6n \xc2\x90q\xc2\x9c \xc3\xa4\n");
  auto program = startOnUtf8(site);
  Program& p = *program;
  // The injection article is not UTF-8, so it reads as windows-1252: its
  // 0x9B is a printable quote mark there.
  const std::string standIn = "\xef\xbf\xbd";
  int row = rowHolding(p, "Eve", true);
  ASSERT_GT(row, 0) << screenText(p);
  EXPECT_NE(
      screenRowUtf8(p, row).find("c1 " + standIn + "6n " + standIn + "0;x" + standIn + " \xc3\xa4"),
      std::string::npos)
      << screenRowUtf8(p, row);
  send(p, "@ ");
  ASSERT_TRUE(waitForScreen(p, "last line")) << screenText(p);
  std::string body = screenRowUtf8(p, 6);
  EXPECT_EQ(body.substr(0, 4 + standIn.size()), "body" + standIn);
  EXPECT_NE(body.find("\xe2\x80\xba"
                      "6n"),
            std::string::npos)
      << body;
  send(p, "n");
  ASSERT_TRUE(waitUntil(p, [&] { return rowHolding(p, "c1 " + standIn + "6n", true) > 0; }))
      << screenText(p);
  send(p, "nQ");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_TRUE(noControlBytes(p.output, false));
  EXPECT_EQ(p.queriesAnswered, 0);
}

TEST(Content, QueryAnswersNeverBecomeKeys) {
  // A terminal that answers every query with keys that would skip the
  // group, mark it read and quit: with no query on the line, the walk and
  // the join file are those of the keys typed alone.
  for (bool door : {true, false}) {
    SCOPED_TRACE(door ? "door" : "local");
    Site site = injectionSite();
    site.addSimpleArticle("comp.other", 1, "second group");
    site.setJoin({Group + " 0", "comp.other 0"});
    Launch how = profileLaunch(site, door);
    how.queryAnswer = "NXQy\r ";
    auto program = launch(how);
    Program& p = *program;
    ASSERT_TRUE(waitForScreen(p, "more on later screen(s)")) << p.output;
    send(p, "@ ");
    ASSERT_TRUE(waitForScreen(p, "last line")) << screenText(p);
    pump(p, 300);
    // Still in the pager, at the end of the article.
    EXPECT_GT(rowHolding(p, "last line"), 0) << screenText(p);
    send(p, "n");
    ASSERT_TRUE(waitForScreen(p, "second group")) << screenText(p);
    send(p, "Q");
    EXPECT_EQ(waitExit(p), 0);
    EXPECT_EQ(p.queriesAnswered, 0);
    EXPECT_EQ(site.joinText(), Group + " 1\r\ncomp.other 0\r\n");
  }
}

namespace {

/// One article of the charset cases: its headers and body as stored, and
/// what the selection line and the pager show on utf-8 and on cp437.
struct CharsetCase {
  std::string name;
  std::vector<std::string> headers;
  std::string body;
  std::string author8, subject8, line8;        ///< utf-8: author, subject, a body row
  std::string author437, subject437, line437;  ///< cp437: the same, as bytes
};

std::vector<CharsetCase> charsetCases() {
  // 34 KB of base64 in lines of 76 characters.
  std::string photo;
  for (int i = 0; i < 34 * 1024 / 57; ++i) photo += std::string(76, 'A') + "\n";
  return {
      {"latin-1",
       {"From: Jon W\xe4tte <jw@example.com>",
        "Subject: Gr\xfc\xdf"
        "e aus K\xf6ln"},
       "Sch\xf6ne Gr\xfc\xdf"
       "e\n",
       "Jon W\xc3\xa4tte",
       "Gr\xc3\xbc\xc3\x9f"
       "e aus K\xc3\xb6ln",
       "Sch\xc3\xb6ne Gr\xc3\xbc\xc3\x9f"
       "e",
       "Jon W\x84tte",
       "Gr\x81\xe1"
       "e aus K\x94ln",
       "Sch\x94ne Gr\x81\xe1"
       "e"},
      {"utf-8",
       {"From: J\xc3\xb6rg <j@example.com>", "Subject: Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
       "na\xc3\xafve \xe2\x82\xac"
       "5\n",
       "J\xc3\xb6rg",
       "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
       "na\xc3\xafve \xe2\x82\xac"
       "5",
       "J\x94rg",
       "Caf\x82 ??",
       "na\x8bve EUR5"},
      {"encoded words",
       {"From: =?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <jm@example.com>",
        "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= =?UTF-8?B?IGF1cyBNw7xuY2hlbg==?="},
       "plain body\n",
       "J\xc3\xb6rg M\xc3\xbcller",
       "Gr\xc3\xbc\xc3\x9f"
       "e aus M\xc3\xbcnchen",
       "plain body",
       "J\x94rg M\x81ller",
       "Gr\x81\xe1"
       "e aus M\x81nchen",
       "plain body"},
      {"quoted-printable",
       {"From: Qp <qp@example.com>", "Subject: qp body", "MIME-Version: 1.0",
        "Content-Type: text/plain; charset=iso-8859-1",
        "Content-Transfer-Encoding: quoted-printable"},
       "x =3D y, W=E4tte=\n continued\n",
       "Qp",
       "qp body",
       "x = y, W\xc3\xa4tte continued",
       "Qp",
       "qp body",
       "x = y, W\x84tte continued"},
      {"base64",
       {"From: B64 <b@example.com>", "Subject: base64 body", "MIME-Version: 1.0",
        "Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: base64"},
       "R3LDvMOfZSBhdXMgS8O2bG4K\n",
       "B64",
       "base64 body",
       "Gr\xc3\xbc\xc3\x9f"
       "e aus K\xc3\xb6ln",
       "B64",
       "base64 body",
       "Gr\x81\xe1"
       "e aus K\x94ln"},
      {"multipart",
       {"From: Multi <m@example.com>", "Subject: with a photo", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"next\""},
       "This is a MIME message.\n--next\nContent-Type: text/plain; charset=utf-8\n\n"
       "the photo, K\xc3\xb6ln\n--next\nContent-Type: image/png; name=\"photo.png\"\n"
       "Content-Transfer-Encoding: base64\n\n" +
           photo + "--next--\n",
       "Multi",
       "with a photo",
       "[part 2: image/png \"photo.png\", 34 KB]",
       "Multi",
       "with a photo",
       "[part 2: image/png \"photo.png\", 34 KB]"},
  };
}

Site charsetSite() {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  std::vector<CharsetCase> cases = charsetCases();
  for (std::size_t n = 0; n < cases.size(); ++n) {
    std::vector<std::string> headers = cases[n].headers;
    headers.push_back("Newsgroups: " + Group);
    headers.push_back("Date: Mon, 5 Jun 1995 12:0" + std::to_string(n) + ":00 GMT");
    headers.push_back("X-Case: " + std::to_string(n));
    site.addArticle(Group, static_cast<long>(n + 1), headers, cases[n].body);
  }
  return site;
}

/// The case number the pager's screen shows in its X-Case line; -1 for none.
int shownCase(Program& p) {
  int row = rowHolding(p, "X-Case: ");
  return row == 0 ? -1 : std::stoi(screenRow(p, row).substr(8));
}

}  // namespace

TEST(Content, CharsetsAndMimeReadRightOnUtf8) {
  Site site = charsetSite();
  Launch how = profileLaunch(site, false);
  how.env.push_back("LANG=C.UTF-8");  // the console's locale names the charset
  how.utf8 = true;
  auto program = launch(how);
  Program& p = *program;
  ASSERT_TRUE(waitForScreen(p, "more on later screen(s)")) << p.output;
  std::vector<CharsetCase> cases = charsetCases();
  for (const CharsetCase& c : cases) {
    int row = rowHolding(p, c.subject8, true);
    ASSERT_GT(row, 0) << c.name << "\n" << screenText(p);
    std::string line = screenRowUtf8(p, row);
    EXPECT_EQ(line.substr(2, c.author8.size()), c.author8) << c.name << ": " << line;
  }
  send(p, "@ ");
  std::map<int, bool> seen;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    int shown = -1;
    ASSERT_TRUE(waitUntil(p, [&] {
      shown = shownCase(p);
      return shown >= 0 && !seen.count(shown) && rowHolding(p, "X-Case") > 0 &&
             rowHolding(p, cases[shown].line8, true) > 0;
    })) << screenText(p);
    seen[shown] = true;
    const CharsetCase& c = cases[shown];
    int subjectRow = rowHolding(p, "Subject: ");
    EXPECT_EQ(screenRowUtf8(p, subjectRow), "Subject: " + c.subject8) << c.name;
    send(p, "n");
  }
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
}

TEST(Content, CharsetsAndMimeReadRightOnCp437) {
  // cp437 bytes are not UTF-8 and libvterm does not read them, so what is
  // checked is the bytes on the channel.
  Site site = charsetSite();
  Launch how = profileLaunch(site, true);
  how.env.push_back("VANTREL_CHARSET=cp437");
  how.channel = Channel::SerialPipe;
  auto program = launch(how);
  Program& p = *program;
  ASSERT_TRUE(waitForOutput(p, "more on later screen(s)")) << p.output;
  std::vector<CharsetCase> cases = charsetCases();
  for (const CharsetCase& c : cases) {
    EXPECT_NE(p.output.find(c.author437), std::string::npos) << c.name;
    EXPECT_NE(p.output.find(c.subject437), std::string::npos) << c.name;
  }
  send(p, "@ ");
  for (std::size_t k = 0; k < cases.size(); ++k) {
    ASSERT_TRUE(waitForOutput(p, "X-Case: ", 10000, p.output.size() - 1)) << k;
    pump(p, 100);
    send(p, "n");
  }
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
  for (const CharsetCase& c : cases) {
    EXPECT_NE(p.output.find(c.line437 + "\r\n"), std::string::npos) << c.name << "\n" << p.output;
  }
}

TEST(Content, WhatIsStoredOrSentKeepsTheArticleAsItIs) {
  // Decoded for the screen and the quoted text only: the kill file, the
  // reply's To: and Subject: and the file w writes keep the article's bytes.
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  writeScript(site, "bin/edit.sh",
              "for f; do last=\"$f\"; done\necho \"sent from K\xc3\xb6ln\" >> \"$last\"\n");
  const std::string stored =
      "From: =?UTF-8?Q?J=C3=B6rg?= <jorg@far.example>\nNewsgroups: comp.misc\n"
      "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\nDate: 5 Jun 1995 12:00:00 GMT\n"
      "Message-ID: <g1@far.example>\nMIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
      "Gr=C3=BC=C3=9Fe aus K=C3=B6ln, a =3D b\nEnd of article\n";
  site.write(GroupDir + "/1", stored);
  Session session = startSession(editorDoorLaunch(site, {}, {"VANTREL_CHARSET=utf-8"}),
                                 {{"more on later screen(s)", "a "},
                                  {"End of article", "w"},
                                  {"file name: ", "saved\r"},
                                  {WrittenNotice, " "},
                                  {"End of article", "r"},
                                  {"Reply-To: ", "\r"},
                                  {SendQuestion, "s"},
                                  {QueuedNotice, " "},
                                  {"End of article", "k"},
                                  {"this group: <s>ubject", "s"},
                                  {"Updating kill file...", "Q"}});
  EXPECT_EQ(runSession(session, 15000), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  const std::string& out = session.program->output;
  EXPECT_NE(out.find("J\xc3\xb6rg"), std::string::npos);
  EXPECT_NE(out.find("Gr\xc3\xbc\xc3\x9f"
                     "e aus K\xc3\xb6ln, a = b\r\n"),
            std::string::npos);
  EXPECT_EQ(site.read("user/alice/saved"),
            joinLines(splitLines(stored.substr(0, stored.size() - 1), "\n"), "\r\n"));
  EXPECT_NE(site.read("user/alice/kill").find("Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?="),
            std::string::npos)
      << site.read("user/alice/kill");
  const std::string data = site.read("spool/hub/0041.DAT");
  for (const char* line :
       {"To: jorg@far.example (=?UTF-8?Q?J=C3=B6rg?=)\n",
        "Subject: Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\n", "MIME-Version: 1.0\n",
        "Content-Type: text/plain; charset=UTF-8\n", "Content-Transfer-Encoding: 8bit\n",
        "\n> Gr\xc3\xbc\xc3\x9f"
        "e aus K\xc3\xb6ln, a = b\n",
        "sent from K\xc3\xb6ln\n"}) {
    EXPECT_NE(data.find(line), std::string::npos) << line << "\nin:\n" << data;
  }
  // The MIME lines close the header: before the empty line that ends it.
  EXPECT_LT(data.find("Content-Transfer-Encoding: 8bit\n"), data.find("\n\n"));
}

TEST(Content, WideCharactersKeepTheColumns) {
  // An author of 30 cells and a subject of 70: cut to 20 and 50 cells of
  // whole characters, the size column where it always is.
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  std::string name, subject;
  for (int i = 0; i < 15; ++i) name += "\xe6\x97\xa5";
  for (int i = 0; i < 35; ++i) subject += "\xe8\xaa\x9e";
  site.addArticle(Group, 1,
                  {"From: " + name + " <n@example.jp>", "Newsgroups: " + Group,
                   "Subject: x" + subject, "Date: Mon, 5 Jun 1995 12:00:00 GMT"});
  auto program = startOnUtf8(site);
  Program& p = *program;
  // a, blank, ten wide characters (20 cells), blank, size right-aligned in
  // columns 24 to 27, blank, "x" and 24 wide characters (49 cells).
  EXPECT_EQ(screenRowUtf8(p, 3),
            "a " + name.substr(0, 10 * 3) + "    1 x" + subject.substr(0, 24 * 3));
  EXPECT_EQ(cellChar(p, 27, 3), '1');
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
}

TEST(Content, UnknownCharsetIsOneWarningAndEightBit) {
  Site site = makeSite();
  site.setStatic("mailer: uucp-spool\r\n");  // no warning of mail that only waits
  site.setJoin({Group + " 0"});
  site.addArticle(Group, 1,
                  {"From: Jon W\xe4tte <jw@example.com>", "Newsgroups: " + Group, "Subject: x",
                   "Date: Mon, 5 Jun 1995 12:00:00 GMT"});
  Launch how = pipeLaunch(doorBinary(), {"-u", "alice"}, site.env({"VANTREL_CHARSET=ebcdic"}));
  how.cwd = site.root;
  auto program = launch(how);
  Program& p = *program;
  ASSERT_TRUE(waitForOutput(p, "more on later screen(s)")) << p.output;
  send(p, "Q");
  EXPECT_EQ(waitExit(p), 0);
  EXPECT_EQ(
      stderrText(p),
      "vantrel: warning: unknown charset ebcdic (utf-8, cp437, latin-1 or 8bit); using 8bit\n");
  EXPECT_NE(p.output.find("Jon W\xe4tte"), std::string::npos);
}
