// The join file: line fields, the group walk, the last-read lookup, the
// locked atomic update, and the start-up backup, on real files.
#include "state/join_file.h"

#include <signal.h>
#include <sys/resource.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "support/state_fixture.h"

using state_fixture::currentGroup;

namespace {

using state_fixture::holds;
using test_support::runInChild;

class JoinFile : public state_fixture::ScratchHome {};

/// The groups the loop visits from the top of the join file.
std::vector<std::string> walkGroups() {
  std::vector<std::string> groups;
  currentGroup.clear();
  for (int turn = 0; turn < 20; ++turn) {
    currentGroup = nextJoinedGroup(currentGroup);
    if (currentGroup.empty()) break;
    groups.push_back(currentGroup);
  }
  return groups;
}

TEST_F(JoinFile, FieldsFollowTheFirstSpace) {
  struct Case {
    const char* line;
    const char* group;
    int32_t number;
  } cases[] = {
      {"comp.os.msdos.misc 123", "comp.os.msdos.misc", 123},
      {"news.answers 0", "news.answers", 0},
      {"comp.misc 40000", "comp.misc", 40000},
      {"a   7  ", "a", 7},
      {"a\t 5", "a", 5},  // the tab before the space is trimmed
      {"a\t5", "", 0},    // a tab does not separate
      {"  a 5", "", 0},   // leading space: empty name
      {"a 5 x", "a", 0},  // anything after the number
      {"a -3", "a", -3},
      {"a $1F", "a", 31},
      {"a 99999999999", "a", 0},  // beyond 32 bits
      {"42", "", 42},             // no space: the whole line is the number
      {"a", "", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joinLineGroup(c.line), c.group) << c.line;
    EXPECT_EQ(joinLineNumber(c.line), c.number) << c.line;
  }
}

TEST_F(JoinFile, OpensOnlyAnExistingRegularFile) {
  EXPECT_FALSE(openJoinFile());
  std::filesystem::create_directory(home("join"));
  EXPECT_FALSE(openJoinFile());
  std::filesystem::remove(home("join"));
  writeHome("join", "a 5\r\n");
  EXPECT_TRUE(openJoinFile());
}

TEST_F(JoinFile, LoopVisitsGroupsInFileOrderWithAnyLineEnd) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    std::string e = end;
    writeHome("join", "a 5" + e + "b 7" + e + "c 0" + e);
    EXPECT_EQ(walkGroups(), (std::vector<std::string>{"a", "b", "c"})) << int(e.size());
  }
}

TEST_F(JoinFile, NextGroupEdgeCases) {
  struct Case {
    const char* file;
    const char* current;
    const char* next;
  } cases[] = {
      {"", "", ""},
      {"a 5\r\n", "a", ""},                        // never wraps
      {"a 5\r\n\r\nb 7\r\n", "a", ""},             // an empty line ends the loop
      {"a 5\r\nb 7\r\n", "zz", ""},                // no line for the group
      {"a 5\r\nb 7\r\na 9\r\nc 1\r\n", "a", "b"},  // the first line of a group counts
      {"  a 5\r\nb 7\r\n", "", ""},                // first line has no group name
      {"a 5\r\nb\t7\r\nc 1\r\n", "a", ""},
      {"a 5\r\nb 7", "a", "b"},  // no final line end
      {"a 5\r\nb 7\x1a"
       "c 1\r\n",
       "b", ""},  // Ctrl-Z ends the text
  };
  for (const Case& c : cases) {
    writeHome("join", c.file);
    currentGroup = c.current;
    EXPECT_EQ(nextJoinedGroup(currentGroup), c.next) << c.file << " after " << c.current;
  }
}

TEST_F(JoinFile, JoinedGroupNamesAreEveryLinesName) {
  EXPECT_TRUE(joinedGroupNames().empty());  // no join file: none
  writeHome("join", "b 5\r\na 7\nb 9\r  c 1\r\n");
  EXPECT_EQ(joinedGroupNames(), (std::set<std::string>{"", "a", "b"}));
}

TEST_F(JoinFile, PreviousGroupIsTheLineBeforeTheGroupsFirstLine) {
  struct Case {
    const char* file;
    const char* group;
    std::optional<std::string> before;
  } cases[] = {
      {"a 5\r\nb 7\r\nc 0\r\n", "c", "b"},
      {"a 5\r\nb 7\r\nc 0\r\n", "b", "a"},
      {"a 5\r\nb 7\r\nc 0\r\n", "a", std::nullopt},  // the first line has none
      {"a 5\r\nb 7\r\n", "x", std::nullopt},         // not joined
      {"a 5\r\nb 7\r\na 9\r\n", "a", std::nullopt},  // the first of two lines counts
      {"a 5\r\nnumber\r\nb 7\r\n", "b", ""},         // a line with no name is still a line
      {"a 5\r\n../x 1\r\nb 7\r\n", "b", "a"},        // a name that is not plain is passed by
      {"", "a", std::nullopt},
  };
  for (const Case& c : cases) {
    writeHome("join", c.file);
    EXPECT_EQ(previousJoinedGroup(c.group), c.before) << c.file << " before " << c.group;
  }
}

TEST_F(JoinFile, EnsureCopiesTheSiteDefaultWhereNoNameIsThere) {
  scratch.write("join.default", "comp.misc 0\nnews.answers 12\n");
  siteConfig.defaultJoinPath = "c:\\join.default";
  siteConfig.userHomeDir = "c:\\home\\bob";
  siteConfig.joinPath = "c:\\home\\bob\\join";
  std::string shown = captureOutput([] { EXPECT_TRUE(ensureJoinFile()); });
  EXPECT_NE(shown.find("new join file from c:\\join.default"), std::string::npos) << shown;
  EXPECT_EQ(scratch.read("home/bob/join"), "comp.misc 0\r\nnews.answers 12\r\n");

  // Something by the join file's name stays as it is, and so does a site
  // without a default.
  siteConfig.joinPath = "c:\\home\\alice\\join";
  std::filesystem::create_directory(home("join"));
  EXPECT_FALSE(ensureJoinFile());
  EXPECT_TRUE(std::filesystem::is_directory(home("join")));
  std::filesystem::remove(home("join"));
  siteConfig.defaultJoinPath = "c:\\nowhere";
  EXPECT_FALSE(ensureJoinFile());
  EXPECT_FALSE(existsHome("join"));
}

TEST_F(JoinFile, JoinedTestComparesNamesExactly) {
  writeHome("join", "a 5\r\n  b 5\r\nc\t5\r\nD 1\r\ncomp.misc 40000\r\n");
  struct Case {
    const char* name;
    bool joined;
  } cases[] = {{"a", true}, {"b", false},        {"c", false},   {"d", false},
               {"D", true}, {"comp.misc", true}, {"comp", false}};
  for (const Case& c : cases) EXPECT_EQ(isJoined(c.name), c.joined) << c.name;
}

TEST_F(JoinFile, LastReadIsTheFirstUsableLineOfTheGroup) {
  struct Case {
    const char* file;
    const char* group;
    int32_t lastRead;
  } cases[] = {
      {"a 5\r\nb 7\r\n", "b", 7},
      {"a -3\r\na 4\r\na 8\r\n", "a", 4},  // a negative number is passed over
      {"a 5 x\r\n", "a", 0},
      {"comp.misc 40000\n", "comp.misc", 40000},
  };
  for (const Case& c : cases) {
    writeHome("join", c.file);
    currentGroup = c.group;
    findLastRead(currentGroup);
    EXPECT_EQ(joinState.lastRead, c.lastRead) << c.file;
  }
}

TEST_F(JoinFile, GroupWithoutUsableLineEndsTheProgram) {
  for (const char* file : {"a -3\r\nb 7\r\n", "  a 5\r\n", "a\t5\r\n", ""}) {
    writeHome("join", file);
    currentGroup = "a";
    test_support::ChildRun result = runInChild([] { findLastRead(currentGroup); });
    EXPECT_EQ(result.exitCode, 1) << file;
    EXPECT_TRUE(holds(result.output, "not joined to a")) << file << ": " << result.output;
  }
}

TEST_F(JoinFile, UpdateWritesTheGroupAndBackupKeepsTheOldNumber) {
  writeHome("join", "a 5\r\nb 7\r\nc 0\r\n");
  std::string shown = captureOutput([] { backupJoinFile(); });
  EXPECT_TRUE(holds(shown, "Backing up join file..."));
  currentGroup = "a";
  findLastRead(currentGroup);
  articleTable.highestRead = 9;
  shown = captureOutput([] { updateJoinFile(currentGroup, articleTable.highestRead); });
  EXPECT_TRUE(holds(shown, "Updating join file..."));
  EXPECT_EQ(readHome("join"), "a 9\r\nb 7\r\nc 0\r\n");
  EXPECT_EQ(readHome("join.bak"), "a 5\r\nb 7\r\nc 0\r\n");
  // Only the lock file is left beside them: no temporary file.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path("home/alice"))) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 3);
  EXPECT_TRUE(existsHome("join.lck"));
}

TEST_F(JoinFile, UpdateReplacesEveryLineOfTheGroup) {
  struct Case {
    const char* before;
    const char* group;
    int32_t highestRead;
    const char* after;
  } cases[] = {
      {"a 5 x\r\nb 7\r\na 2\r\n", "a", 9, "a 9\r\nb 7\r\na 9\r\n"},
      {"a 5\nb 7\n", "a", 9, "a 9\r\nb 7\r\n"},  // LF lines read as lines
      {"comp.misc 40000\r\n", "comp.misc", 40010, "comp.misc 40010\r\n"},
      {"x 1\r\na\t 5\r\n", "a", 6, "x 1\r\na 6\r\n"},  // the name as it is written
  };
  for (const Case& c : cases) {
    writeHome("join", c.before);
    currentGroup = c.group;
    findLastRead(currentGroup);
    articleTable.highestRead = c.highestRead;
    captureOutput([] { updateJoinFile(currentGroup, articleTable.highestRead); });
    EXPECT_EQ(readHome("join"), c.after) << c.before;
  }
}

TEST_F(JoinFile, NothingNewLeavesTheFileAlone) {
  for (int32_t highestRead : {0, 3, 5}) {
    writeHome("join", "a 5\nb 7\n");
    struct stat before {};
    stat(home("join").c_str(), &before);
    currentGroup = "a";
    findLastRead(currentGroup);
    articleTable.highestRead = highestRead;
    std::string shown =
        captureOutput([] { updateJoinFile(currentGroup, articleTable.highestRead); });
    EXPECT_FALSE(holds(shown, "Updating join file...")) << highestRead;
    struct stat after {};
    stat(home("join").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << highestRead;
    EXPECT_EQ(readHome("join"), "a 5\nb 7\n");
  }
}

TEST_F(JoinFile, AnotherRunsUpdateIsNeverLost) {
  writeHome("join", "a 5\r\nb 7\r\n");
  currentGroup = "a";
  findLastRead(currentGroup);
  articleTable.highestRead = 9;
  // Meanwhile another run for the same user has read further in b.
  writeHome("join", "a 5\r\nb 12\r\n");
  captureOutput([] { updateJoinFile(currentGroup, articleTable.highestRead); });
  EXPECT_EQ(readHome("join"), "a 9\r\nb 12\r\n");

  struct Case {
    const char* other;  // the file as the other run left it
    const char* after;
  } sameGroup[] = {
      {"a 20\r\nb 12\r\n", "a 20\r\nb 12\r\n"},  // further than this run: kept
      {"a 7\r\nb 12\r\n", "a 9\r\nb 12\r\n"},    // less far: this run's number
  };
  for (const Case& c : sameGroup) {
    writeHome("join", c.other);
    captureOutput([] { updateJoinFile(currentGroup, articleTable.highestRead); });
    EXPECT_EQ(readHome("join"), c.after) << c.other;
  }
}

TEST_F(JoinFile, TheHangUpSaveWritesWithoutAWord) {
  writeHome("join", "a 5\r\nb 7\r\n");
  currentGroup = "a";
  findLastRead(currentGroup);
  const std::string shown = captureOutput([] { saveReadPosition(currentGroup, 6); });
  EXPECT_EQ(shown, "");
  EXPECT_EQ(readHome("join"), "a 6\r\nb 7\r\n");
}

TEST_F(JoinFile, ARenumberedGroupsOldNumberGivesWay) {
  struct Case {
    const char* stored;  // the group's line when the rewrite comes
    int32_t highestRead;
    const char* after;
  } cases[] = {
      {"g 42\r\n", 2, "g 2\r\n"},  // the old numbering's number
      {"g 3\r\n", 2, "g 3\r\n"},   // another run read further in the new one
      {"g 1\r\n", 2, "g 2\r\n"},
  };
  for (const Case& c : cases) {
    writeHome("join", "g 42\r\n");
    currentGroup = "g";
    findLastRead(currentGroup);
    restartReadPosition(3);
    EXPECT_EQ(joinState.lastRead, 0);
    writeHome("join", c.stored);
    captureOutput([&] { updateJoinFile(currentGroup, c.highestRead); });
    EXPECT_EQ(readHome("join"), c.after) << c.stored;
  }
  // The next lookup knows of no renumbering: the larger number is kept again.
  writeHome("join", "g 42\r\n");
  findLastRead(currentGroup);
  captureOutput([] { updateJoinFile(currentGroup, 43); });
  EXPECT_EQ(readHome("join"), "g 43\r\n");
}

TEST_F(JoinFile, JoinAddsAtTheEndAndLeaveRemovesEveryLine) {
  writeHome("join", "a 5\r\nb 7\r\nb 9\r\nc 0\r\n");
  EXPECT_TRUE(joinGroup("d", 0));
  EXPECT_TRUE(joinGroup("e", 4000000));
  EXPECT_FALSE(joinGroup("a", 0));  // joined already: its line stays
  EXPECT_EQ(readHome("join"), "a 5\r\nb 7\r\nb 9\r\nc 0\r\nd 0\r\ne 4000000\r\n");

  struct Case {
    const char* group;
    const char* following;  // where a walk along the file goes on
    const char* after;
  } cases[] = {
      {"b", "c", "a 5\r\nc 0\r\nd 0\r\ne 4000000\r\n"},
      {"e", "", "a 5\r\nc 0\r\nd 0\r\n"},
      {"x", "", "a 5\r\nc 0\r\nd 0\r\n"},  // not joined: nothing changes
      {"a", "c", "c 0\r\nd 0\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leaveGroup(c.group), c.following) << c.group;
    EXPECT_EQ(readHome("join"), c.after) << c.group;
  }
}

TEST_F(JoinFile, JoinAndLeaveKeepAnotherRunsChanges) {
  writeHome("join", "a 5\r\n");
  joinGroup("b", 0);
  // Meanwhile another run for the same user read further in a.
  writeHome("join", "a 8\r\nb 0\r\n");
  joinGroup("c", 3);
  leaveGroup("b");
  EXPECT_EQ(readHome("join"), "a 8\r\nc 3\r\n");
  EXPECT_TRUE(existsHome("join.lck"));
}

TEST_F(JoinFile, FailedRewriteLeavesTheOldFileWhole) {
  std::string old;
  for (int i = 0; i < 60; ++i) old += "group.number." + std::to_string(i) + " 5\r\n";
  writeHome("join", old);
  currentGroup = "group.number.3";
  findLastRead(currentGroup);
  articleTable.highestRead = 9;
  test_support::ChildRun result = runInChild([] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      256, 256
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    updateJoinFile(currentGroup, articleTable.highestRead);
  });
  EXPECT_EQ(result.exitCode, 27);  // EFBIG
  EXPECT_EQ(readHome("join"), old);
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path("home/alice"))) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "join" || name == "join.lck") << name;
  }
}

TEST_F(JoinFile, BackupCopiesEveryLineAndListsTheFirst200Names) {
  std::string file;
  std::string expected;
  for (int i = 1; i <= MaxJoinedGroups + 5; ++i) {
    std::string name = "g" + std::to_string(i);
    if (i == 2) name = std::string(45, 'x');
    file += name + " " + std::to_string(i) + "\n";
    expected += name + " " + std::to_string(i) + "\r\n";
  }
  writeHome("join", file);
  captureOutput([] { backupJoinFile(); });
  EXPECT_EQ(readHome("join.bak"), expected);
  ASSERT_EQ(joinState.joinedGroupCount, MaxJoinedGroups);
  EXPECT_EQ(joinState.joinedGroups[1].str(), "g1");
  EXPECT_EQ(joinState.joinedGroups[2].str(), std::string(40, 'x'));
  EXPECT_EQ(joinState.joinedGroups[MaxJoinedGroups].str(), "g" + std::to_string(MaxJoinedGroups));

  // A list that is already filled is left as it is.
  writeHome("join", "other 1\r\n");
  joinState.joinedGroupCount = 1;
  captureOutput([] { backupJoinFile(); });
  EXPECT_EQ(joinState.joinedGroupCount, 1);
  EXPECT_EQ(joinState.joinedGroups[1].str(), "g1");
  EXPECT_EQ(readHome("join.bak"), "other 1\r\n");
}

TEST_F(JoinFile, FileCutAtEveryLengthReadsAsItsWholeLines) {
  const std::string full = "a 5\r\nbb 17\nccc 250\r\n";
  for (std::size_t length = 0; length <= full.size(); ++length) {
    std::string cut = full.substr(0, length);
    writeHome("join", cut);
    // The lines of the cut file: whatever lies between the line ends.
    std::vector<std::string> lines;
    std::string piece;
    for (std::size_t i = 0; i < cut.size(); ++i) {
      if (cut[i] == '\r' || cut[i] == '\n') {
        if (cut[i] == '\n' && i > 0 && cut[i - 1] == '\r') continue;
        lines.push_back(piece);
        piece.clear();
      } else {
        piece += cut[i];
      }
    }
    if (!piece.empty()) lines.push_back(piece);
    std::vector<std::string> names;
    for (const std::string& line : lines) {
      if (joinLineGroup(line).empty()) break;
      names.push_back(joinLineGroup(line));
    }
    EXPECT_EQ(walkGroups(), names) << length;

    TextReader reader;
    ASSERT_TRUE(openText(reader, siteConfig.joinPath));
    EXPECT_EQ(readAllTextLines(reader), lines) << length;
  }
}

TEST_F(JoinFile, GroupNamesKeepTheirCapacity) {
  joinState.joinedGroups[1].assign(std::string(100, 'z'));
  EXPECT_EQ(joinState.joinedGroups[1].length, 40);
}

}  // namespace
