// The main news directory from a forum-set file with its root check, group
// directories from the "usenet" set or from the name, on a scratch Waffle installation mapped to
// drive C:.
#include "config/forum_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/site_config.h"
#include "support/startup_fixture.h"

using startup_fixture::ScratchDir;
using startup_fixture::startupChild;
using test_support::ChildRun;
using test_support::runInChild;

namespace {

class ForumSetTest : public startup_fixture::ScratchWaffleSite {
 protected:
  void SetUp() override {
    ScratchWaffleSite::SetUp();
    newsRoot.newsRootDir = "c:\\news";
    newsRoot.newsRootSep = "\\";
  }

  // openForumSet in a child for the named set; the result is the root and
  // its separator.
  ChildRun openSet(const std::string& setName) const {
    return runInChild(
        [&setName] {
          siteConfig.waffleDir = "c:\\waffle";
          sessionOptions.forumSetName = setName;
          openForumSet();
          return newsRoot.newsRootDir + "|" + newsRoot.newsRootSep;
        },
        startupChild({"VANTREL_DRIVE_C=" + site.root}));
  }
};

}  // namespace

TEST_F(ForumSetTest, MainNewsDirectoryFromTheDefaultLine) {
  struct Case {
    std::string text;
    std::string root;
    std::string sep;
    bool found;
  };
  const Case cases[] = {
      {"DEFAULT /dir=c:/news\r\n", "c:\\news", "\\", true},
      {"  DEFAULT /dir=c:/news\r\n", "c:\\news", "\\", true},
      {"\tDEFAULTS all /dir= \"d:/news\" \r\n", "d:\\news", "\\", true},
      {"DEFAULT /dir=c:\\news\\\n", "c:\\news\\", "", true},
      {"DEFAULT /dir=c:/news /x\n", "c:\\news \\x", "\\", true},
      // Only a line with "/dir=" qualifies, and only the first one counts.
      {"DEFAULT nothing here\r\ncomp.misc /dir=d:/misc\r\nDEFAULT /dir=e:/a\r\nDEFAULT "
       "/dir=e:/b\r\n",
       "e:\\a", "\\", true},
      {"x DEFAULT /dir=c:/news\r\n", "", "", false},
      {"default /dir=c:\\news\r\n", "", "", false},
      {"Default /dir=c:\\news\r\n", "", "", false},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    site.write("waffle/system/usenet", c.text);
    ChildRun run = openSet("usenet");
    EXPECT_EQ(run.exitCode, 0) << c.text;
    EXPECT_EQ(run.result, c.root + "|" + c.sep) << c.text;
    EXPECT_EQ(run.lines(), c.found ? std::vector<std::string>{}
                                   : std::vector<std::string>{"could not find main news directory"})
        << c.text;
  }
}

TEST_F(ForumSetTest, RootCheckFailures) {
  site.write("waffle/system/usenet", "DEFAULT /dir=d:\r\n");
  ChildRun run = openSet("usenet");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.lines(), (std::vector<std::string>{"invalid main news dir - cannot end in \":\"",
                                                   "rewritten as d:\\ for Waffle compatability"}));

  struct Case {
    std::string setName;
    std::string path;
  };
  site.makeDir("waffle/system/adir");
  for (const Case& c :
       {Case{"local", "c:\\waffle\\system\\local"}, Case{"", "c:\\waffle\\system\\"},
        Case{"adir", "c:\\waffle\\system\\adir"}}) {
    run = openSet(c.setName);
    EXPECT_EQ(run.exitCode, 1) << c.setName;
    EXPECT_EQ(run.lines(), std::vector<std::string>{"could not open forum set file " + c.path});
  }
}

TEST_F(ForumSetTest, GroupDirectoryFromTheUsenetSet) {
  site.write("waffle/system/usenet",
             "DEFAULT /dir=c:/news\r\n"
             "alt.test2 /dir=d:/grp2\r\n"
             "alt.test /dir=d:/grp1\r\n"
             "rec.music /dir=e:/music  /x\r\n"
             "  sci.space\t/dir= \"f:/space\" \r\n"
             "my.drive /dir=d:\n"
             "comp.nodir has no directory\r\n"
             "Comp.Case /dir=g:/case\r\n");
  struct Case {
    std::string group;
    std::string dir;
  };
  const Case cases[] = {
      // A line counts when its text begins with the name, so the longer
      // name earlier in the file wins.
      {"alt.test", "d:\\grp2"},
      {"alt.test2", "d:\\grp2"},
      {"alt", "d:\\grp2"},
      {"rec.music", "e:\\music  \\x"},
      {"sci.space", "f:\\space"},
      {"my.drive", "d:"},
      {"comp.nodir", "c:\\news\\comp\\nodir"},
      {"comp.case", "c:\\news\\comp\\case"},  // case counts
      {"comp.os.ms-windows.programmer", "c:\\news\\comp\\os\\ms-windo\\programm"},
      {"verylonggroupname", "c:\\news\\verylong"},
      {"a..b", "c:\\news\\a\\\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(groupDirectory(c.group).dir, c.dir) << c.group;
}

TEST_F(ForumSetTest, WholeNameFolderWhenTheCutOneIsMissing) {
  // INN and leafnode keep comp/os/ms-windows/misc; a DOS site the cut
  // folder, which always comes first. Folders are found without regard to
  // case; a group with a line of its own never looks elsewhere.
  const std::string cut = "c:\\news\\comp\\os\\ms-windo\\misc";
  const std::string full = "c:\\news\\comp\\os\\ms-windows\\misc";
  struct Case {
    const char* what;
    std::vector<std::string> folders;  ///< made under drive C:
    std::string group;
    std::string dir;
    bool exists;
    std::string lookedFor;
  };
  const Case cases[] = {
      {"whole name only",
       {"news/comp/os/ms-windows/misc"},
       "comp.os.ms-windows.misc",
       full,
       true,
       cut + " or " + full},
      {"other case",
       {"news/Comp/OS/MS-Windows/Misc"},
       "comp.os.ms-windows.misc",
       full,
       true,
       cut + " or " + full},
      {"both",
       {"news/comp/os/ms-windo/misc", "news/comp/os/ms-windows/misc"},
       "comp.os.ms-windows.misc",
       cut,
       true,
       cut},
      {"neither", {}, "comp.os.ms-windows.misc", cut, false, cut + " or " + full},
      {"short parts: one folder",
       {},
       "comp.misc",
       "c:\\news\\comp\\misc",
       false,
       "c:\\news\\comp\\misc"},
      {"own line, missing", {"news/alt/own/line"}, "alt.own.line", "d:\\prog", false, "d:\\prog"},
      {"own line", {"d/prog"}, "alt.own.line", "d:\\prog", true, "d:\\prog"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    scratch.mapDrive('c');
    test_support::ScopedVariable driveD("VANTREL_DRIVE_D", scratch.root + "/d");
    scratch.write("waffle/system/usenet", "alt.own.line /dir=d:/prog\r\n");
    newsRoot.usenetLinesOf.clear();  // each case is a new site
    for (const std::string& folder : c.folders) scratch.makeDir(folder);
    const GroupFolder folder = groupDirectory(c.group);
    EXPECT_EQ(folder.dir, c.dir) << c.what;
    EXPECT_EQ(folder.exists, c.exists) << c.what;
    EXPECT_EQ(folder.lookedFor, c.lookedFor) << c.what;
  }
}

TEST_F(ForumSetTest, GroupsOfTheDirLinesOfBothSets) {
  site.write("waffle/system/local",
             "DEFAULT /dir=c:/news\r\nlocal.chat /dir=c:/chat\r\nalt.test /dir=d:/x\r\n");
  site.write("waffle/system/usenet",
             "DEFAULTS /dir=c:/news\r\n"
             "alt.test /dir=d:/grp1\r\n"
             "  sci.space\t/dir= \"f:/space\" \r\n"
             "comp.nodir has no directory\r\n"
             "/dir=c:/nameless\r\n");
  setForumSetName("local");
  EXPECT_EQ(forumSetGroups(), (std::vector<std::string>{"local.chat", "alt.test", "sci.space"}));
  setForumSetName("missing");
  EXPECT_EQ(forumSetGroups(), (std::vector<std::string>{"alt.test", "sci.space"}));
}

TEST_F(ForumSetTest, GroupDirectoryBuiltFromTheName) {
  // No "usenet" set at all: every directory is built from the name, under
  // whichever root the chosen set gave.
  struct Case {
    std::string root;
    std::string sep;
    std::string dir;
  };
  const Case cases[] = {
      {"c:\\news", "\\", "c:\\news\\comp\\os\\ms-windo\\programm"},
      {"c:\\news\\", "", "c:\\news\\comp\\os\\ms-windo\\programm"},
      {"", "", "comp\\os\\ms-windo\\programm"},
  };
  for (const Case& c : cases) {
    newsRoot.newsRootDir = c.root;
    newsRoot.newsRootSep = c.sep;
    EXPECT_EQ(groupDirectory("comp.os.ms-windows.programmer").dir, c.dir) << c.root;
  }
}
