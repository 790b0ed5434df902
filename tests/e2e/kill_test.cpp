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

TEST(Kill, AuthorStartingWithABlankGivesAnEmptyPattern) {
  Site site = makeSite();
  site.setJoin({"comp.misc 0", "rec.food 0"});
  // The author column is the personal name " Bob" (a blank first).
  addArticles(site, {{"Hello", "bob@site (  Bob)"}});
  site.addSimpleArticle("rec.food", 1, "Food");
  std::string output = killWith(site, "F");
  EXPECT_EQ(site.read("user/alice/kill"), "From: \r\n");
  // An empty pattern leaves out every article of its scope: the next group
  // reads the changed file and keeps nothing.
  auto next = output.find("group found=rec.food");
  ASSERT_NE(next, std::string::npos) << output;
  EXPECT_NE(output.find("reading in kill file...", next), std::string::npos);
  EXPECT_NE(output.find("1k ", next), std::string::npos) << output.substr(next);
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
