// The kill file from inside, through the built program: K lists the
// entries with their scope and deletes one after a yes, keeping every other
// byte of the file; the next run shows what the entry hid; k f on an author
// whose name starts with a blank kills by the address.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "site.h"

using namespace e2e;

namespace {

const char* KillPromptText = "this group: <s>ubject <f>rom; always <S>ubject <F>rom; <o>ops";

// A kill file a caller edited by hand: comments, a blank line, a line that
// is no entry, mixed line ends, a line longer than an entry keeps, no line
// end at the end.
const std::string HandKill = "# my kill file\r\n\r\nSubject: Spam offer\r\nodd line\n# " +
                             std::string(300, '-') +
                             "\r\nNewsgroups: comp.misc\r\nFrom: carol@site\r\nFrom: dave@site\n"
                             "# end";

void addArticles(const Site& site) {
  site.addSimpleArticle("comp.misc", 1, "Hello", "Bob <bob@site>");
  site.addSimpleArticle("comp.misc", 2, "Other", "Carol <carol@site>");
  site.addSimpleArticle("comp.misc", 3, "Spam offer", "Eve <eve@site>");
  site.addSimpleArticle("comp.misc", 4, "Note", "Dave <dave@site>");
}

bool screenHas(Program& p, const std::string& text) {
  return screenText(p).find(text) != std::string::npos;
}

}  // namespace

TEST(KillList, DeletesOneEntryAfterAYesAndKeepsEveryOtherByte) {
  for (bool door : {true, false}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0"});
    site.write("user/alice/kill", HandKill);
    addArticles(site);
    auto program = startAtSelection(site, door);
    Program& p = *program;
    ASSERT_TRUE(screenHas(p, "Hello")) << screenText(p);
    EXPECT_FALSE(screenHas(p, "Other") || screenHas(p, "Spam offer") || screenHas(p, "Note"));
    ASSERT_TRUE(sendAndWaitFor(p, "K", "Your kill file: 3 entries")) << screenText(p);
    ASSERT_TRUE(waitForScreen(p, "From: dave@site")) << screenText(p);
    EXPECT_EQ(screenRow(p, 3).substr(0, 13), "a  all groups") << screenText(p);
    EXPECT_NE(screenRow(p, 3).find("Subject: Spam offer"), std::string::npos);
    EXPECT_EQ(screenRow(p, 4).substr(0, 12), "b  comp.misc") << screenText(p);
    EXPECT_NE(screenRow(p, 4).find("From: carol@site"), std::string::npos);
    // "n" to the question keeps the entry.
    ASSERT_TRUE(sendAndWaitFor(p, "b", "delete entry b? <y>es, any other key keeps it "));
    ASSERT_TRUE(sendAndWaitFor(p, "n", "Your kill file: 3 entries"));
    EXPECT_EQ(site.read("user/alice/kill"), HandKill) << door;
    // "y" takes carol's entry out, and only its line.
    ASSERT_TRUE(sendAndWaitFor(p, "b", "delete entry b? "));
    ASSERT_TRUE(sendAndWaitFor(p, "y", "Your kill file: 2 entries")) << screenText(p);
    std::string expected = HandKill;
    expected.erase(expected.find("From: carol@site\r\n"), 18);
    EXPECT_EQ(site.read("user/alice/kill"), expected) << door;
    ASSERT_TRUE(sendAndWaitFor(p, "\r", "more on later screen(s)"));
    send(p, "Q");
    EXPECT_EQ(waitExit(p), 0) << screenText(p);

    // The next run shows carol's article; the other entries still hide theirs.
    site.setJoin({"comp.misc 0"});
    auto next = startAtSelection(site, door);
    EXPECT_TRUE(screenHas(*next, "Other")) << screenText(*next);
    EXPECT_TRUE(screenHas(*next, "Hello"));
    EXPECT_FALSE(screenHas(*next, "Spam offer") || screenHas(*next, "Note")) << screenText(*next);
    send(*next, "Q");
    EXPECT_EQ(waitExit(*next), 0);
  }
}

TEST(KillList, PagesOfEntriesAndTheLastOneDeleted) {
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  std::vector<std::string> lines;
  for (int i = 1; i <= 25; ++i) lines.push_back("Subject: topic " + std::to_string(i));
  site.setKill(lines);
  site.addSimpleArticle("comp.misc", 1, "Hello");
  auto program = startAtSelection(site, true);
  Program& p = *program;
  ASSERT_TRUE(sendAndWaitFor(p, "K", "6 more entries on later pages")) << screenText(p);
  ASSERT_TRUE(sendAndWaitFor(p, ">", "0 more entries on later pages"));
  EXPECT_NE(screenRow(p, 3).find("Subject: topic 20"), std::string::npos) << screenText(p);
  // "f" is the last entry of the second page.
  ASSERT_TRUE(sendAndWaitFor(p, "fy", "Your kill file: 24 entries")) << screenText(p);
  lines.pop_back();
  EXPECT_EQ(site.read("user/alice/kill"), joinLines(lines, "\r\n"));
  ASSERT_TRUE(sendAndWaitFor(p, "<", "5 more entries on later pages")) << screenText(p);
  send(p, "QQ");
  EXPECT_EQ(waitExit(p), 0) << screenText(p);
}

TEST(KillList, NoEntriesAndARefusedLock) {
  struct Case {
    const char* name;
    const char* kill;  ///< nullptr: no kill file
  };
  for (const Case& c :
       {Case{"no kill file", nullptr}, Case{"comments only", "# nothing\r\n\r\n"}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0"});
    if (c.kill != nullptr) site.write("user/alice/kill", c.kill);
    site.addSimpleArticle("comp.misc", 1, "Hello");
    auto program = startAtSelection(site, true);
    ASSERT_TRUE(sendAndWaitFor(*program, "K", "your kill file has no entries - press any key "))
        << c.name;
    ASSERT_TRUE(sendAndWaitFor(*program, " ", "more on later screen(s)")) << c.name;
    send(*program, "Q");
    EXPECT_EQ(waitExit(*program), 0) << c.name;
    EXPECT_EQ(site.exists("user/alice/kill"), c.kill != nullptr) << c.name;
  }

  // A link planted at kill.lck: nothing is deleted and the caller is told.
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  site.write("precious", "keep me\n");
  site.setKill({"Subject: spam"});
  site.addSimpleArticle("comp.misc", 1, "Hello");
  ASSERT_EQ(::symlink(site.path("precious").c_str(), site.path("user/alice/kill.lck").c_str()), 0);
  auto program = startAtSelection(site, true);
  Program& p = *program;
  ASSERT_TRUE(sendAndWaitFor(p, "K", "Your kill file: 1 entry"));
  ASSERT_TRUE(sendAndWaitFor(p, "ay", "kill.lck is not a plain file - kill file not updated"))
      << screenText(p);
  ASSERT_TRUE(sendAndWaitFor(p, " ", "Your kill file: 1 entry"));
  send(p, "\rQ");
  EXPECT_EQ(waitExit(p), 0) << screenText(p);
  EXPECT_EQ(site.read("user/alice/kill"), "Subject: spam\r\n");
  EXPECT_EQ(site.read("precious"), "keep me\n");
}

// k f: the first word of the name, or the address when the name is empty
// or starts with a blank (a real 1993 From: line: "( Chris Almy)").
TEST(KillList, KillFromUsesTheAddressWhenTheNameStartsWithABlank) {
  struct Case {
    const char* from;
    const char* said;
    const char* entry;
  };
  const Case cases[] = {
      {"chrisa@hpwarr.hp.com ( Chris Almy)", "kill by address: chrisa@hpwarr.hp.com",
       "From: chrisa@hpwarr.hp.com"},
      {"carol@far.example.com", "kill by address: carol@far.example.com",
       "From: carol@far.example.com"},
      {"Bob Jones <bob@site>", "kill by name: Bob", "From: Bob"},
  };
  for (const Case& c : cases) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0"});
    site.addSimpleArticle("comp.misc", 1, "First", c.from);
    site.addSimpleArticle("comp.misc", 2, "Second", c.from);
    site.addSimpleArticle("comp.misc", 3, "Third", "Dan <dan@elsewhere>");
    auto program = startReading(site, true);
    Program& p = *program;
    ASSERT_TRUE(waitForScreen(p, "Subject: First")) << screenText(p);
    ASSERT_TRUE(sendAndWaitFor(p, "k", KillPromptText));
    ASSERT_TRUE(sendAndWaitFor(p, "f", c.said)) << c.from << "\n" << screenText(p);
    // The author's other article left the selection with it.
    ASSERT_TRUE(waitForScreen(p, "Subject: Third")) << c.from << "\n" << screenText(p);
    send(p, "n");
    EXPECT_EQ(waitExit(p), 0) << c.from;
    EXPECT_EQ(site.read("user/alice/kill"),
              "Newsgroups: comp.misc\r\n" + std::string(c.entry) + "\r\n")
        << c.from;
    // The next run hides that author's articles.
    site.setJoin({"comp.misc 0"});
    auto next = startAtSelection(site, true);
    EXPECT_TRUE(screenHas(*next, "Third")) << screenText(*next);
    EXPECT_FALSE(screenHas(*next, "First") || screenHas(*next, "Second")) << c.from << "\n"
                                                                          << screenText(*next);
    send(*next, "Q");
    EXPECT_EQ(waitExit(*next), 0);
  }
}
