// The pager's kill prompt through the built program: where each answer puts
// its entry in the kill file, what it does to the rest of the selection, and
// how the next group reads the changed file.
#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "site.h"
#include "support/kill_placements.h"

using namespace e2e;

namespace {

const char* Prompt = "this group: <s>ubject <f>rom; always <S>ubject <F>rom; <o>ops";

// Articles 1.. of comp.misc with the given (subject, from), a day apart.
void addArticles(const Site& site,
                 const std::vector<std::pair<std::string, std::string>>& articles) {
  long number = 1;
  for (const auto& [subject, from] : articles) {
    site.addArticle("comp.misc", number,
                    {"From: " + from, "Newsgroups: comp.misc", "Subject: " + subject,
                     "Date: Mon, " + std::to_string(number) + " Jun 1995 10:00:00 GMT"},
                    "Body of article " + std::to_string(number) + ".\n");
    ++number;
  }
}

// Runs the kill prompt on the first article with `answer` (followed by the
// keys that leave what comes after it); the program must then end with 0.
// Returns the finished run's output.
std::string killWith(const Site& site, const std::string& answer) {
  auto program = startReading(site, true);
  EXPECT_TRUE(waitForScreen(*program, "Body of article 1.")) << screenText(*program);
  send(*program, "k");
  EXPECT_TRUE(waitForScreen(*program, Prompt)) << screenText(*program);
  send(*program, answer);
  EXPECT_EQ(waitExit(*program), 0) << screenText(*program);
  return program->output;
}

}  // namespace

// The placements of the kill prompt's unit test, answered in the program.
TEST(Kill, EntriesGoWhereTheirScopeSays) {
  for (const test_support::KillPlacement& c : test_support::KillPlacements) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0"});
    if (c.before != nullptr) site.write("user/alice/kill", c.before);
    addArticles(site, {{test_support::KillSubject, test_support::KillFrom},
                       {"Other", "Carol <carol@site>"}});
    std::string output = killWith(site, std::string(1, c.answer) + "nnnnQ");
    EXPECT_EQ(site.read("user/alice/kill"), c.after) << c.name << "\n" << output;
    EXPECT_NE(output.find("Updating kill file..."), std::string::npos) << c.name;
  }
}

TEST(Kill, AnAuthorWithAnEmptyAddressIsNotKilled) {
  // "(  Bob)" has a name whose first word is empty and no address, "<>" an
  // empty address: an empty pattern would hide every article of every group.
  for (const char* from : {"(  Bob)", "<>"}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0", "rec.food 0"});
    addArticles(site, {{"Hello", from}});
    site.addSimpleArticle("rec.food", 1, "Food");
    auto program = startReading(site, true);
    ASSERT_TRUE(waitForScreen(*program, "Body of article 1.")) << screenText(*program);
    send(*program, "k");
    ASSERT_TRUE(waitForScreen(*program, Prompt)) << screenText(*program);
    ASSERT_TRUE(sendAndWaitFor(*program, "F", "nothing to kill - press any key")) << from;
    // The next group's article is not hidden.
    send(*program, "xn");
    ASSERT_TRUE(waitForScreen(*program, "Food")) << from << screenText(*program);
    send(*program, "Q");
    EXPECT_EQ(waitExit(*program), 0) << from << screenText(*program);
    EXPECT_FALSE(site.exists("user/alice/kill")) << from;
  }
}

TEST(Kill, ACtrlZInASubjectLosesNoEntryAcrossRuns) {
  // Ctrl-Z ends the text of the kill file: written as it is, it would hide
  // every entry after it from the next run, whose next update would drop them.
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  const std::vector<std::string> older = {"Subject: one", "Subject: two",  "Newsgroups: comp.misc",
                                          "From: three",  "Subject: four", "Subject: five"};
  site.setKill(older);
  addArticles(site, {{"cut\x1ahere", "Bob <bob@site>"}, {"second", "Carol <carol@site>"}});
  killWith(site, "Sn");
  const std::string afterFirst = site.read("user/alice/kill");
  EXPECT_EQ(afterFirst, "Subject: cut here\r\n" + joinLines(older, "\r\n"));
  // The next run backs it up whole and adds its own entry to all of it.
  site.addArticle("comp.misc", 3,
                  {"From: Dave <dave@site>", "Newsgroups: comp.misc", "Subject: third",
                   "Date: Mon, 3 Jun 1995 10:00:00 GMT"},
                  "Body of article 3.\n");
  site.setJoin({"comp.misc 1"});
  auto program = startReading(site, true);
  ASSERT_TRUE(waitForScreen(*program, "Body of article")) << screenText(*program);
  send(*program, "k");
  ASSERT_TRUE(waitForScreen(*program, Prompt));
  send(*program, "s");
  ASSERT_TRUE(waitForScreen(*program, "Body of article 3.")) << screenText(*program);
  send(*program, "n");
  EXPECT_EQ(waitExit(*program), 0) << screenText(*program);
  EXPECT_EQ(site.read("user/alice/kill.bak"), afterFirst);
  const std::string afterSecond = site.read("user/alice/kill");
  for (const std::string& line : older)
    EXPECT_NE(afterSecond.find(line + "\r\n"), std::string::npos) << line;
  EXPECT_NE(afterSecond.find("Subject: cut here\r\n"), std::string::npos) << afterSecond;
  EXPECT_NE(afterSecond.find("Subject: second\r\n"), std::string::npos) << afterSecond;
}

TEST(Kill, OopsAndOtherKeys) {
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  // A long article, so that the prompt comes at a page wait, not at its end
  // (where any answer that is not a redisplay leaves the article).
  std::string body;
  for (int n = 1; n <= 40; ++n) body += "line " + std::to_string(n) + "\n";
  site.addArticle("comp.misc", 1,
                  {"From: Bob <bob@site>", "Newsgroups: comp.misc", "Subject: Hello"}, body);
  auto program = startReading(site, true);
  ASSERT_TRUE(waitForScreen(*program, "line 17"));
  send(*program, "k");
  ASSERT_TRUE(waitForScreen(*program, Prompt));
  // Any other key writes the prompt again and waits for another.
  std::size_t before = program->output.size();
  send(*program, "x");
  ASSERT_TRUE(waitForOutput(*program, Prompt, 5000, before));
  send(*program, "o");
  ASSERT_TRUE(waitUntil(*program, [&] { return screenRow(*program, 22).empty(); }))
      << screenText(*program);
  // Still on the article: space goes on with its next page (20 more lines).
  EXPECT_FALSE(site.exists("user/alice/kill"));
  send(*program, " ");
  ASSERT_TRUE(waitForScreen(*program, "line 38")) << screenText(*program);
  send(*program, "nQ");
  EXPECT_EQ(waitExit(*program), 0);
}

TEST(Kill, KilledSubjectLeavesTheSelection) {
  Site site = makeSite();
  site.setJoin({"comp.misc 0", "rec.food 0"});
  // Three articles of one subject (the later ones replies), one other.
  addArticles(site, {{"Hello", "Bob <bob@site>"},
                     {"Re: Hello", "Carol <carol@site>"},
                     {"Re: Hello", "Dan <dan@site>"},
                     {"Zebra", "Eve <eve@site>"}});
  site.addSimpleArticle("rec.food", 1, "Food");
  auto program = startReading(site, true);
  ASSERT_TRUE(waitForScreen(*program, "Body of article 1."));
  send(*program, "k");
  ASSERT_TRUE(waitForScreen(*program, Prompt));
  send(*program, "s");
  // The next article shown is the one with the other subject.
  ASSERT_TRUE(waitForScreen(*program, "Body of article 4.")) << screenText(*program);
  EXPECT_EQ(program->output.find("Body of article 2."), std::string::npos);
  EXPECT_EQ(program->output.find("Body of article 3."), std::string::npos);
  send(*program, "n");
  ASSERT_TRUE(waitForOutput(*program, "group found=rec.food"));
  ASSERT_TRUE(waitForOutput(*program, "reading in kill file..."));
  send(*program, "Q");
  EXPECT_EQ(waitExit(*program), 0);
}
