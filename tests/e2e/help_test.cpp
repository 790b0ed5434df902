// Help that is complete: every key the manual page lists for a screen is
// named on that screen's help page, as the built program draws it. The keys
// come from the manual's key lists (the ".TP" items of the section), the
// help page from the screen libvterm renders, so a key added to a screen
// and its manual but not to its help is caught, whoever adds it.
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "site.h"

using namespace e2e;

namespace {

std::string manPage() {
  std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/man/vantrel.1");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string withoutBlanks(std::string text) {
  std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
  return text;
}

// The keys of a section: each line after a ".TP", its font macro and quotes
// dropped, "\-" read as "-", split at commas.
std::vector<std::string> manKeys(const std::string& man, const std::string& heading) {
  std::vector<std::string> keys;
  const std::size_t start = man.find("\n.SH \"" + heading + "\"\n");
  if (start == std::string::npos) return keys;
  const std::size_t end = man.find("\n.SH ", start + 1);
  std::istringstream lines(man.substr(start, end - start));
  std::string line;
  bool keyLine = false;
  while (std::getline(lines, line)) {
    if (keyLine) {
      std::string text = line.substr(std::min(line.find(' '), line.size()));
      std::erase(text, '"');
      for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-"))
        text.replace(at, 2, "-");
      std::istringstream pieces(text);
      for (std::string piece; std::getline(pieces, piece, ',');)
        keys.push_back(withoutBlanks(piece));
    }
    keyLine = line == ".TP";
  }
  return keys;
}

// The keys a rendered help page names: on each row the text before its
// first " - ", split at commas.
std::set<std::string> helpKeys(Program& p) {
  std::set<std::string> keys;
  for (int row = 3; row <= 21; ++row) {
    const std::string text = screenRow(p, row);
    const std::size_t dash = text.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream pieces(text.substr(0, dash));
    for (std::string piece; std::getline(pieces, piece, ',');) keys.insert(withoutBlanks(piece));
  }
  return keys;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A manual key against a help key: the same key ("Space" and "space" are
// one, as are "Enter" and "CR"); "letter" in a form stands for the example
// letter the help page shows ("letter*" for "g*", "letter-letter" for "c-f").
bool named(const std::string& manKey, const std::string& helpKey) {
  if (manKey == helpKey) return true;
  if (manKey.size() > 1 && sameIgnoringCase(manKey, helpKey)) return true;
  if (manKey == "Enter" && helpKey == "CR") return true;
  if (manKey == "letter" || manKey.find("letter") == std::string::npos) return false;
  std::size_t m = 0;
  std::size_t h = 0;
  while (m < manKey.size() && h < helpKey.size()) {
    if (manKey.compare(m, 6, "letter") == 0 &&
        std::islower(static_cast<unsigned char>(helpKey[h]))) {
      m += 6;
      ++h;
    } else if (manKey[m++] != helpKey[h++]) {
      return false;
    }
  }
  return m == manKey.size() && h == helpKey.size();
}

void expectEveryKeyNamed(Program& p, const std::string& man, const std::string& heading) {
  const std::vector<std::string> keys = manKeys(man, heading);
  ASSERT_GE(keys.size(), 5u) << heading << " has no key list in man/vantrel.1";
  const std::set<std::string> shown = helpKeys(p);
  for (const std::string& key : keys) {
    bool found = false;
    for (const std::string& help : shown) found = found || named(key, help);
    EXPECT_TRUE(found) << key << " of " << heading << " is not on its help page:\n"
                       << screenText(p);
  }
}

// Opens a help page with "?", checks it and leaves it; `back` is what the
// screen shows again after.
void checkHelp(Program& p, const std::string& man, const std::string& heading,
               const std::string& back) {
  ASSERT_TRUE(sendAndWaitFor(p, "?", "press any key to return")) << heading;
  expectEveryKeyNamed(p, man, heading);
  ASSERT_TRUE(sendAndWaitFor(p, "!", back)) << heading << "\n" << screenText(p);
}

}  // namespace

TEST(Help, EveryScreenNamesEveryKeyOfTheManualPage) {
  const std::string man = manPage();
  for (bool door : {true, false}) {
    SCOPED_TRACE(door ? "door" : "console");
    Site site = makeSite();
    site.setStatic("poster: uux\r\n");  // F on the selection screen
    site.setJoin({"comp.misc 0"});
    site.setKill({"Subject: spam"});
    std::string body;
    for (int n = 1; n <= 40; ++n) body += "line " + std::to_string(n) + "\n";
    site.addArticle("comp.misc", 1,
                    {"From: Bob <bob@site>", "Newsgroups: comp.misc", "Subject: Hi"}, body);
    auto program = startAtSelection(site, door);
    Program& p = *program;
    checkHelp(p, man, "SELECTION SCREEN KEYS", "more on later screen(s)");
    ASSERT_TRUE(sendAndWaitFor(p, "J", "Groups to join or leave"));
    checkHelp(p, man, "GROUP LIST KEYS", "more groups on later pages");
    ASSERT_TRUE(sendAndWaitFor(p, "\r", "more on later screen(s)"));
    ASSERT_TRUE(sendAndWaitFor(p, "K", "Your kill file: 1 entry"));
    checkHelp(p, man, "KILL LIST KEYS", "more entries on later pages");
    ASSERT_TRUE(sendAndWaitFor(p, "\r", "more on later screen(s)"));
    ASSERT_TRUE(sendAndWaitFor(p, "a ", "line 17"));
    checkHelp(p, man, "PAGER KEYS", "line 1");
    send(p, "n");
    EXPECT_EQ(waitExit(p), 0) << screenText(p);
  }
}

// The matching itself, on the forms the manual page uses.
TEST(Help, ManualKeyFormsMatchTheHelpPageForms) {
  EXPECT_TRUE(named("letter*", "g*"));
  EXPECT_TRUE(named("letter-letter", "c-f"));
  EXPECT_TRUE(named("letter", "letter"));
  EXPECT_FALSE(named("letter", "a"));
  EXPECT_TRUE(named("Space", "space"));
  EXPECT_TRUE(named("Enter", "CR"));
  EXPECT_FALSE(named("N", "n"));
  EXPECT_EQ(
      manKeys("\n.SH \"X\"\n.TP\n.BR Space \", \" Enter\n.TP\n.IB letter \\- letter\n.SH Y\n", "X"),
      (std::vector<std::string>{"Space", "Enter", "letter-letter"}));
}
