// The turn's set-up of the group loop: table, directory, header cache and
// kill patterns made ready for the group, on a scratch Waffle installation
// mapped to drive C:.
#include "app/group_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/forum_set.h"
#include "config/site_config.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "state/kill_file.h"
#include "support/startup_fixture.h"

using startup_fixture::startupChild;
using test_support::ChildRun;
using test_support::runInChild;

namespace {

using GroupLoopTest = startup_fixture::ScratchWaffleSite;

TEST_F(GroupLoopTest, SetUpGroupPreparesTheTurn) {
  site.write("waffle/system/usenet", "my.drive /dir=d:\r\n");
  struct Case {
    std::string group;
    std::string line;
  };
  for (const Case& c : {Case{"my.drive", "basedir=d:, basedirsuf="},
                        Case{"comp.misc", "basedir=c:\\news\\comp\\misc, basedirsuf=\\"}}) {
    const std::string group = c.group;
    ChildRun run = runInChild(
        [&group] {
          siteConfig.waffleDir = "c:\\waffle";
          newsRoot.newsRootDir = "c:\\news";
          newsRoot.newsRootSep = "\\";
          articleTable.count = 3;
          articleTable.highestRead = 9;
          headerCache.cachedPath.assign("c:\\news\\old\\1");
          killState.killFilePresent = false;
          killState.subjectKillCount = 2;
          killState.fromKillCount = 1;
          setUpGroup(group);
          return articleTable.groupDir + "|" + articleTable.groupDirSuffix + "|" +
                 std::to_string(articleTable.count) + "|" +
                 std::to_string(articleTable.highestRead) + "|" + headerCache.cachedPath.str() +
                 "|" + std::to_string(killState.subjectKillCount + killState.fromKillCount);
        },
        startupChild({"VANTREL_DRIVE_C=" + site.root}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines(), std::vector<std::string>{c.line});
    const std::string dir = c.line.substr(8, c.line.find(',') - 8);
    const std::string suffix = c.line.substr(c.line.find("basedirsuf=") + 11);
    EXPECT_EQ(run.result, dir + "|" + suffix + "|0|0||0");
  }
}

}  // namespace
