// The kill prompt's effects: where an entry goes in the kill file, the new
// pattern applying at once, and the selections it clears.
#include "reader/kill_prompt.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/build_profile.h"
#include "platform/text_file.h"
#include "scan/article_table.h"
#include "state/kill_file.h"
#include "support/kill_placements.h"
#include "support/state_fixture.h"

using state_fixture::currentGroup;

namespace {

using state_fixture::holds;

class KillPrompt : public state_fixture::ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    takeKillBlocks();
    ASSERT_TRUE(takeArticleBlocks());
    killState.subjectKillCount = 0;
    killState.fromKillCount = 0;
    killState.killLineCount = 0;
  }

  /// Start-up as the program does it, then the group entered.
  void startIn(const std::string& group) {
    currentGroup = group;
    articleTable.group = group;
    captureOutput([] {
      openKillFile(fileOpens(siteConfig.killPath));  // the configuration's look
      backupKillFile();
      loadGroupKillPatterns(currentGroup);
    });
  }

  /// Fills the table with rows of (subject, author), all selected.
  void fillTable(const std::vector<std::pair<std::string, std::string>>& rows) {
    articleTable.count = 0;
    for (const auto& [subject, author] : rows) {
      int row = ++articleTable.count;
      articleTable.subject[row].assign(subject);
      articleAuthor(row).assign(author);
      articleTable.selected[row] = true;
    }
  }

  std::vector<bool> selections() const {
    std::vector<bool> flags;
    for (int i = 1; i <= articleTable.count; ++i) flags.push_back(articleTable.selected[i]);
    return flags;
  }
};

// The placements the end-to-end kill test answers in the program too.
TEST_F(KillPrompt, EntryIsPlacedByItsScope) {
  for (const test_support::KillPlacement& c : test_support::KillPlacements) {
    std::filesystem::remove(home("kill"));
    if (c.before != nullptr) writeHome("kill", c.before);
    startIn(test_support::KillGroup);
    fillTable({{test_support::KillSubject, test_support::KillAuthor}});
    const uint8_t key = static_cast<uint8_t>(c.answer);
    std::string shown = captureOutput([&] { applyKillAnswer(1, key); });
    EXPECT_TRUE(holds(shown, "Updating kill file...")) << c.name;
    EXPECT_EQ(readHome("kill"), c.after) << c.name;
    EXPECT_TRUE(killState.killFilePresent) << c.name;
    EXPECT_FALSE(killState.killInMemory) << c.name;
  }
}

TEST_F(KillPrompt, NewPatternAppliesAtOnceAndLaterGroupsReadTheFile) {
  writeHome("kill", "Newsgroups: h\r\nSubject: y\r\n");
  startIn("g");
  ASSERT_TRUE(killState.killInMemory);
  captureOutput([] { addKillEntry("Subject", "x", false, currentGroup); });
  EXPECT_TRUE(isKilledSubject("Re: x"));
  captureOutput([] { addKillEntry("From", "bob", true, currentGroup); });
  EXPECT_TRUE(isKilledAuthor("bobby@host"));
  // The backup keeps the file as it was at start-up.
  EXPECT_EQ(readHome("kill.bak"), "Newsgroups: h\r\nSubject: y\r\n");
  currentGroup = "h";
  std::string shown = captureOutput([] { loadGroupKillPatterns(currentGroup); });
  EXPECT_TRUE(holds(shown, "reading in kill file..."));
  EXPECT_TRUE(isKilledSubject("y"));
  EXPECT_FALSE(isKilledSubject("x"));
  EXPECT_TRUE(isKilledAuthor("bob"));
}

TEST_F(KillPrompt, FullListStillWritesTheFile) {
  writeHome("kill", "");
  startIn("g");
  for (int i = 1; i <= MaxKillEntries; ++i) killEntry(killState.subjectKills, i).assign("s");
  killState.subjectKillCount = MaxKillEntries;
  captureOutput([] { addKillEntry("Subject", "x", true, currentGroup); });
  EXPECT_EQ(killState.subjectKillCount, MaxKillEntries);
  EXPECT_FALSE(isKilledSubject("x"));
  EXPECT_EQ(readHome("kill"), "Subject: x\r\n");
}

TEST_F(KillPrompt, KillFileMadeByAnotherRunIsKept) {
  startIn("g");
  ASSERT_FALSE(killState.killFilePresent);
  writeHome("kill", "Subject: theirs\r\n");
  captureOutput([] { addKillEntry("Subject", "mine", true, currentGroup); });
  EXPECT_EQ(readHome("kill"), "Subject: mine\r\nSubject: theirs\r\n");
}

TEST_F(KillPrompt, AnswersClearTheMatchingSelections) {
  struct Case {
    uint8_t key;
    std::vector<bool> selected;
    const char* file;  // nullptr: no kill file written
  } cases[] = {
      {'s', {false, true, false, false}, "Newsgroups: g\r\nSubject: money\r\n"},
      {'S', {false, true, false, false}, "Subject: money\r\n"},
      // The author's first word, found in "Bobby" too.
      {'f', {false, false, true, true}, "Newsgroups: g\r\nFrom: Bob\r\n"},
      {'F', {false, false, true, true}, "From: Bob\r\n"},
      {'o', {true, true, true, true}, nullptr},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(home("kill"));
    startIn("g");
    fillTable(
        {{"money", "Bob Smith"}, {"other", "Bobby"}, {"money", "carol@x"}, {"Re: money", "dave"}});
    uint8_t key = c.key;
    bool articleDone = false;
    captureOutput([&] { articleDone = applyKillAnswer(1, key); });
    EXPECT_EQ(selections(), c.selected) << c.key;
    EXPECT_EQ(articleDone, c.file != nullptr) << c.key;
    if (c.file == nullptr) {
      EXPECT_FALSE(existsHome("kill")) << c.key;
    } else {
      EXPECT_EQ(readHome("kill"), c.file) << c.key;
    }
  }
}

TEST_F(KillPrompt, EmptyAuthorIsNotKilledAndAnEmptyPatternHidesNothing) {
  for (const char* author : {" Bob Smith", "", "<>"}) {
    std::filesystem::remove(home("kill"));
    startIn("g");
    fillTable({{"a", author}, {"b", "carol@x"}});
    bool articleDone = true;
    const std::string shown = captureOutput([&] { articleDone = applyKillAnswer(1, 'f'); }, "x");
    EXPECT_NE(shown.find("nothing to kill - press any key"), std::string::npos) << author;
    EXPECT_FALSE(existsHome("kill")) << author;
    EXPECT_EQ(selections(), (std::vector<bool>{true, true})) << author;
    EXPECT_FALSE(articleDone) << author;
  }
}

TEST_F(KillPrompt, LineBreakingBytesInAValueBecomeBlanksAndStillMatch) {
  startIn("g");
  const std::string subject = std::string("cut\x1ahere\0now", 12);
  fillTable({{subject, "bob@x"}, {"other", "carol@x"}});
  writeHome("kill", "Subject: older one\r\nSubject: older two\r\n");
  captureOutput([] { applyKillAnswer(1, 'S'); });
  EXPECT_EQ(readHome("kill"),
            "Subject: cut here now\r\nSubject: older one\r\nSubject: older two\r\n");
  EXPECT_EQ(selections(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(isKilledSubject("Re: " + subject));
}

}  // namespace
