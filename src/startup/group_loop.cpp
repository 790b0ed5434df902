// The start-up sequence and the loop over the joined groups: one turn per
// group, taken from the join file in order or named by a jump.
#include "startup/group_loop.h"

#include <cerrno>
#include <set>

#include "platform/environment.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "scan/article_order.h"
#include "scan/article_table.h"
#include "scan/group_scan.h"
#include "select/selection_screen.h"
#include "startup/build_profile.h"
#include "startup/command_line.h"
#include "startup/forum_set.h"
#include "startup/site_config.h"
#include "state/join_file.h"
#include "state/kill_file.h"
#include "config/terminal_setting.h"
#include "terminal/terminal.h"

std::string currentGroup;
bool jumpToGroup = false;
std::string jumpTarget;
bool skipGroup = false;

namespace {

void takeHeapBlocks() {
  if (!takeArticleBlocks() || !takeKillBlocks()) ioFailure(ENOMEM, "allocating", "the article table");
}

void checkStartGroup() {
  const std::string& startGroup = sessionOptions.startGroup;
  if (startGroup.empty()) return;
  if (!isJoined(startGroup)) {
    termWriteLn("not joined to ", startGroup, " - starting at top of join file");
    return;
  }
  currentGroup = startGroup;
  jumpToGroup = true;
}

// One turn of the loop for currentGroup: set-up, scan, and when the scan kept
// articles and was not left, ordering, selection, reading and the join update.
void readGroup() {
  termWriteLn("group found=", currentGroup);
  setUpGroup();
  findLastRead();
  termWriteLn("Reading...");
  scanGroup();
  if (skipGroup || articleTable.count < 1) return;
  termWriteLn("Sorting...");
  orderArticles();
  runSelectionScreen();
  readSelectedArticles(1, articleTable.count, true);
  updateJoinFile();
  if (jumpToGroup) currentGroup = jumpTarget;
}

void runGroupLoop() {
  // A group named on two lines of the join file would bring the loop back to
  // it for ever: the walk along the file ends at a group already visited
  // since the last jump (a jump back still reads the groups after it).
  std::set<std::string> visited;
  do {
    if (jumpToGroup) {
      jumpToGroup = false;
      visited.clear();
    } else {
      currentGroup = nextJoinedGroup();
      if (visited.count(currentGroup) != 0) currentGroup.clear();
    }
    if (currentGroup.empty()) break;
    visited.insert(currentGroup);
    readGroup();
  } while (!currentGroup.empty());
}

}  // namespace

int runVantrel(int argc, char** argv) {
  installSignalHandlers();
  seedRandom();
  takeHeapBlocks();
  setDefaultOptions();
  currentGroup.clear();
  jumpToGroup = false;
  readCommandLine(argc, argv);
  termOpenChannel();
  applyTelnetSetting(sessionOptions.localMode);
  readSiteConfig();
  openForumSet();
  checkStartGroup();
  joinedGroupCount = 0;
  backupJoinFile();
  backupKillFile();
  runGroupLoop();
  termGotoXY(1, EndRow);
  termNewLine();
  normalExit(ExitOk);
}
