// The kill file: line split, scope of each section, the pattern lists and
// their limits, the start-up backup with its in-memory copy, and the tests.
#include "state/kill_file.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/build_profile.h"
#include "platform/text_file.h"
#include "support/state_fixture.h"

using state_fixture::currentGroup;

namespace {

using state_fixture::holds;

class KillFile : public state_fixture::ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    takeKillBlocks();
    killState.subjectKillCount = 0;
    killState.fromKillCount = 0;
    killState.killLineCount = 0;
    killState.killInMemory = false;
    killState.killFilePresent = false;
  }

  /// Opens and backs up the file as start-up does; returns what was written.
  std::string startUp() {
    return captureOutput([] {
      openKillFile(fileOpens(siteConfig.killPath));  // the configuration's look
      backupKillFile();
    });
  }

  /// Loads the group's patterns; returns what was written.
  std::string enterGroup(const std::string& group) {
    currentGroup = group;
    return captureOutput([] { loadGroupKillPatterns(currentGroup); });
  }
};

std::vector<std::string> listOf(ShortString<255>* list, int count) {
  std::vector<std::string> texts;
  for (int i = 1; i <= count; ++i) texts.push_back(killEntry(list, i).str());
  return texts;
}

TEST_F(KillFile, SplitsAtTheFirstColonAndSkipsOneCharacter) {
  struct Case {
    const char* line;
    const char* field;
    const char* value;
  } cases[] = {
      {"Subject: make money fast", "Subject", "make money fast"},
      {"Subject: a: b", "Subject", "a: b"},
      {"From:", "From", ""},
      {"From: ", "From", ""},
      {"From:xy", "From", "y"},  // the character after the colon is skipped
      {"From:  bob", "From", " bob"},
      {"Newsgroups: comp.misc, alt.test", "Newsgroups", "comp.misc, alt.test"},
      {"no colon here", "", ""},
      {": x", "", "x"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(killLineField(c.line), c.field) << c.line;
    EXPECT_EQ(killLineValue(c.line), c.value) << c.line;
  }
}

TEST_F(KillFile, SectionsApplyToTheirGroupOnly) {
  const std::string file =
      "Subject: everywhere\r\n"
      "From: spammer\r\n"
      "# a note\r\n"
      "Newsgroups: g\r\n"
      "Subject: only g\r\n"
      "From: bob\r\n"
      "Newsgroups: h\r\n"
      "Subject: only h\r\n"
      "Newsgroups: g, h\r\n"
      "Subject: listed\r\n"
      "newsgroups: k\r\n"  // field names count case: not a section line
      "Subject: still listed\r\n"
      "Newsgroups: g\r\n"
      "Subject: g again\r\n";
  struct Case {
    const char* group;
    std::vector<std::string> subjects;
    std::vector<std::string> froms;
  } cases[] = {
      {"g", {"everywhere", "only g", "g again"}, {"spammer", "bob"}},
      {"h", {"everywhere", "only h"}, {"spammer"}},
      {"k", {"everywhere"}, {"spammer"}},
      {"G", {"everywhere"}, {"spammer"}},
  };
  writeHome("kill", file);
  startUp();
  ASSERT_TRUE(killState.killInMemory);
  // The same walk from the in-memory copy and from the file.
  for (bool inMemory : {true, false}) {
    killState.killInMemory = inMemory;
    for (const Case& c : cases) {
      std::string shown = enterGroup(c.group);
      EXPECT_EQ(listOf(killState.subjectKills, killState.subjectKillCount), c.subjects) << c.group;
      EXPECT_EQ(listOf(killState.fromKills, killState.fromKillCount), c.froms) << c.group;
      EXPECT_EQ(holds(shown, "reading in kill file..."), !inMemory) << c.group;
      for (const std::string& subject : c.subjects) {
        EXPECT_TRUE(holds(shown, "kill: Subject: " + subject)) << c.group << ": " << shown;
      }
      EXPECT_FALSE(holds(shown, "kill: From")) << c.group;
    }
  }
}

TEST_F(KillFile, SubjectMatchesExactlyAfterOneRe) {
  writeHome("kill", "Subject: x\r\n");
  startUp();
  enterGroup("any.group");
  struct Case {
    const char* subject;
    bool killed;
  } cases[] = {
      {"x", true},     {"Re: x", true}, {"Re: Re: x", false}, {"re: x", false}, {"RE: x", false},
      {"Re:x", false}, {"X", false},    {"x ", false},        {"xx", false},    {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isKilledSubject(c.subject), c.killed) << c.subject;
}

TEST_F(KillFile, FromPatternIsAPieceOfTheAuthor) {
  writeHome("kill", "From: smith\r\n");
  startUp();
  enterGroup("any.group");
  struct Case {
    const char* author;
    bool killed;
  } cases[] = {
      {"jsmith@host.edu (John)", true},
      {"smithers@x", true},
      {"John Smith", false},
      {"smit", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isKilledAuthor(c.author), c.killed) << c.author;
}

TEST_F(KillFile, EmptyPatternsKillTheirWholeScope) {
  for (const char* line : {"From:", "From: "}) {
    writeHome("kill", std::string("Newsgroups: g\r\n") + line + "\r\n");
    startUp();
    enterGroup("g");
    EXPECT_TRUE(isKilledAuthor("anyone@anywhere")) << line;
    EXPECT_TRUE(isKilledAuthor("")) << line;
    enterGroup("h");
    EXPECT_FALSE(isKilledAuthor("anyone@anywhere")) << line;
  }
  writeHome("kill", "Subject: \r\n");
  startUp();
  enterGroup("g");
  EXPECT_TRUE(isKilledSubject("Re: "));
  EXPECT_FALSE(isKilledSubject("anything"));
}

TEST_F(KillFile, EachListStopsAtMaxKillEntries) {
  std::string file = "Newsgroups: g\r\n";
  for (int i = 1; i <= MaxKillEntries + 1; ++i) file += "Subject: s" + std::to_string(i) + "\r\n";
  for (int i = 1; i <= MaxKillEntries + 1; ++i) file += "From: f" + std::to_string(i) + "!\r\n";
  writeHome("kill", file);
  startUp();
  EXPECT_FALSE(killState.killInMemory);  // longer than the copy
  std::string shown = enterGroup("g");
  EXPECT_TRUE(holds(shown, "reading in kill file..."));
  EXPECT_EQ(killState.subjectKillCount, MaxKillEntries);
  EXPECT_EQ(killState.fromKillCount, MaxKillEntries);
  std::string last = std::to_string(MaxKillEntries);
  std::string beyond = std::to_string(MaxKillEntries + 1);
  EXPECT_TRUE(isKilledSubject("s" + last));
  EXPECT_FALSE(isKilledSubject("s" + beyond));
  EXPECT_TRUE(isKilledAuthor("f" + last + "!"));
  EXPECT_FALSE(isKilledAuthor("f" + beyond + "!"));
  // Every Subject line of the group is still shown.
  EXPECT_TRUE(holds(shown, "kill: Subject: s" + beyond));
}

TEST_F(KillFile, BackupCopiesTheFileAndKeepsItInMemoryWhenItFits) {
  std::string lines;
  std::string expected;
  for (int i = 1; i <= MaxKillEntries; ++i) {
    lines += "Subject: s" + std::to_string(i) + "\n";
    expected += "Subject: s" + std::to_string(i) + "\r\n";
  }
  writeHome("kill", lines);
  std::string shown = startUp();
  EXPECT_TRUE(killState.killFilePresent);
  EXPECT_TRUE(holds(shown, "Backing up kill file..."));
  EXPECT_EQ(readHome("kill.bak"), expected);
  EXPECT_TRUE(killState.killInMemory);
  EXPECT_EQ(killState.killLineCount, MaxKillEntries);
  // While the copy is current, groups take their patterns from it.
  writeHome("kill", "Subject: changed\r\n");
  enterGroup("g");
  EXPECT_TRUE(isKilledSubject("s1"));
  EXPECT_FALSE(isKilledSubject("changed"));

  writeHome("kill", lines + "Subject: one more\r\n" + std::string(300, 'z') + "\r\n");
  startUp();
  EXPECT_FALSE(killState.killInMemory);
  EXPECT_EQ(readHome("kill.bak"),
            expected + "Subject: one more\r\n" + std::string(255, 'z') + "\r\n");
}

TEST_F(KillFile, NoKillFileMeansNoBackupAndNoPatterns) {
  writeHome("kill.bak", "Subject: from an earlier start\r\n");
  std::string shown = startUp();
  EXPECT_FALSE(killState.killFilePresent);
  EXPECT_TRUE(killState.killInMemory);
  EXPECT_EQ(killState.killLineCount, 0);
  EXPECT_FALSE(holds(shown, "Backing up kill file..."));
  EXPECT_EQ(readHome("kill.bak"), "Subject: from an earlier start\r\n");
  shown = enterGroup("g");
  EXPECT_EQ(shown, "");
  EXPECT_EQ(killState.subjectKillCount, 0);
  EXPECT_EQ(killState.fromKillCount, 0);
}

}  // namespace

TEST_F(KillFile, APatternWithANulMatchesInTheFormEntriesAreWrittenIn) {
  // A file written by hand may hold a NUL, which the program writes as a blank.
  writeHome("kill", std::string("Subject: a\0b\r\nFrom: x\0y\r\n", 25));
  startUp();
  enterGroup("g");
  EXPECT_TRUE(isKilledSubject(std::string("a\0b", 3)));
  EXPECT_TRUE(isKilledSubject("a b"));
  EXPECT_TRUE(isKilledAuthor(std::string("me x\0y", 6)));
}
