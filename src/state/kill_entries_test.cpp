// The caller's kill-file list: which lines are entries and with what scope,
// and a removal that leaves every other byte of the file as it was.
#include "state/kill_entries.h"

#include <gtest/gtest.h>

#include "state/kill_file.h"
#include "support/state_fixture.h"

namespace {

class KillEntries : public state_fixture::ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    // Removed entries lead to reloadGroupKillPatterns, which writes patterns through the list
    // pointers in killState, so they must point at storage before a test runs.
    takeKillBlocks();
  }
};

// Entries as "scope|line", in file order.
std::vector<std::string> shown(const std::vector<KillListEntry>& entries) {
  std::vector<std::string> texts;
  // An entry in a section with an empty name comes out as "|line", which keeps it distinct from
  // "*|line" for every group.
  for (const KillListEntry& e : entries)
    texts.push_back((e.allGroups ? "*" : e.group) + "|" + e.line);
  return texts;
}

TEST_F(KillEntries, LinesAndScopes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> entries;
  };
  // This is 9 + 300 = 309 characters, so the entry keeps the field and 246 of the x's.
  const std::string longLine = "Subject: " + std::string(300, 'x');
  const Case cases[] = {
      {"empty", "", {}},
      {"no entries, only comments", "# mine\r\n\r\nnotes here\r\n", {}},
      {"scopes",
       "Subject: a\r\nNewsgroups: comp.misc\r\nFrom: b\r\nNewsgroups: rec.food\r\nSubject: c\r\n",
       {"*|Subject: a", "comp.misc|From: b", "rec.food|Subject: c"}},
      {"line ends of every kind",
       "Subject: a\nFrom: b\rSubject: c",
       {"*|Subject: a", "*|From: b", "*|Subject: c"}},
      {"a Ctrl-Z ends the entries", "Subject: a\r\n\x1aSubject: b\r\n", {"*|Subject: a"}},
      {"a Ctrl-Z within a line", "Subject: a\x1a rest\r\nFrom: b\r\n", {"*|Subject: a"}},
      {"other fields are not entries", "Subjects: a\r\nsubject: b\r\nX: c\r\n", {}},
      {"a long line keeps 255 characters", longLine + "\r\n", {"*|" + longLine.substr(0, 255)}},
      {"an empty Newsgroups value is a section of no group",
       "Newsgroups:\r\nSubject: a\r\n",
       {"|Subject: a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(killEntriesOf(c.bytes)), c.entries) << c.name;
}

TEST_F(KillEntries, RemovalKeepsEveryOtherByte) {
  struct Case {
    const char* name;
    std::string before;
    // Comments, blank lines and "Newsgroups" lines do not count towards this index.
    int removed;  ///< index into the entries
    std::string after;
  };
  const std::string longLine = "From: " + std::string(300, 'y');
  // In the twin case, index 2 is the second "Subject: a" under g: same scope and text as index 1,
  // but sameBefore is 1 instead of 0, so only the line ending in LF goes. The long line is matched
  // by its first 255 characters, yet all 308 bytes (306 and CR LF) are cut, because the length is
  // counted up to the next line.
  const Case cases[] = {
      {"first of CR LF lines", "Subject: a\r\n# note\r\n\r\nFrom: b\r\n", 0,
       "# note\r\n\r\nFrom: b\r\n"},
      {"mixed line ends", "Subject: a\nFrom: b\rSubject: c\r\n", 1, "Subject: a\nSubject: c\r\n"},
      {"last line without a line end", "Subject: a\r\nFrom: b", 1, "Subject: a\r\n"},
      {"a twin is told apart", "Subject: a\r\nNewsgroups: g\r\nSubject: a\r\nSubject: a\n", 2,
       "Subject: a\r\nNewsgroups: g\r\nSubject: a\r\n"},
      {"a long line goes whole", "Subject: a\r\n" + longLine + "\r\nX\r\n", 1,
       "Subject: a\r\nX\r\n"},
      {"what follows a Ctrl-Z stays", "From: b\r\n\x1aSubject: c\r\n", 0, "\x1aSubject: c\r\n"},
  };
  for (const Case& c : cases) {
    writeHome("kill", c.before);
    const std::vector<KillListEntry> entries = killFileEntries();
    // A short list ends the test here, before entries is indexed out of range.
    ASSERT_LT(static_cast<std::size_t>(c.removed), entries.size()) << c.name;
    // Starts at a value the case does not expect, so only the call can make the check pass.
    KillRemoval outcome = KillRemoval::Gone;
    captureOutput([&] { outcome = removeKillEntry(entries[c.removed], "g"); });
    EXPECT_EQ(outcome, KillRemoval::Removed) << c.name;
    EXPECT_EQ(readHome("kill"), c.after) << c.name;
  }
}

TEST_F(KillEntries, AnEntryChangedMeanwhileIsNotTakenAndTheGroupReadsTheFileAgain) {
  writeHome("kill", "Subject: a\r\nSubject: b\r\n");
  const std::vector<KillListEntry> entries = killFileEntries();
  // Another run took "a" out and wrote "c" first meanwhile.
  writeHome("kill", "Subject: c\r\nSubject: b\r\n");
  KillRemoval outcome = KillRemoval::Removed;
  // The lookup compares scope, text and sameBefore, not the byte offset; "c" now stands at offset
  // 0, where "a" was, and must survive.
  captureOutput([&] { outcome = removeKillEntry(entries[0], "g"); });
  EXPECT_EQ(outcome, KillRemoval::Gone);
  EXPECT_EQ(readHome("kill"), "Subject: c\r\nSubject: b\r\n");
  // "b" is found where it now is; the group's patterns are then the file's.
  captureOutput([&] { outcome = removeKillEntry(entries[1], "g"); });
  EXPECT_EQ(outcome, KillRemoval::Removed);
  EXPECT_EQ(readHome("kill"), "Subject: c\r\n");
  // This run never listed "c"; it is known only because the successful removal reloaded the
  // patterns, and lines before any "Newsgroups" line count for g too.
  EXPECT_TRUE(isKilledSubject("c"));
  EXPECT_FALSE(isKilledSubject("b"));
  // With the in-memory copy switched off, later groups read the changed file.
  EXPECT_FALSE(killState.killInMemory);
}

// A missing file (ENOENT) yields empty bytes, not the error report.
TEST_F(KillEntries, NoKillFileHasNoEntries) { EXPECT_TRUE(killFileEntries().empty()); }

}  // namespace
