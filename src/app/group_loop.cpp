// The start-up sequence and the loop over the joined groups: one turn per
// group, taken from the join file in order or named by a jump.
#include "app/group_loop.h"

#include <cerrno>
#include <set>

#include "base/build_profile.h"
#include "base/group_name.h"
#include "config/command_line.h"
#include "config/forum_set.h"
#include "config/site_config.h"
#include "config/terminal_setting.h"
#include "platform/environment.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "reader/leftover_files.h"
#include "reader/mail_headers.h"
#include "scan/article_header.h"
#include "scan/article_order.h"
#include "scan/article_table.h"
#include "scan/group_scan.h"
#include "scan/news_source.h"
#include "select/group_menu.h"
#include "select/selection_commands.h"
#include "state/join_file.h"
#include "state/kill_file.h"
#include "terminal/terminal.h"

namespace {

/// The group loop's state for one run, passed between its steps.
struct LoopTurn {
  std::string group;                    ///< the group of this turn; empty ends the loop
  bool jump = false;                    ///< the next turn reads group as it stands
  std::set<std::string> withoutFolder;  ///< groups the sysop's log named for a missing folder
  std::set<std::string> notPlain;       ///< join-file names the sysop's log named as not plain
  bool hadNews = false;                 ///< some group of this run reached its selection screen
};

/// The group loop's record of the group being read, for an end of the call
/// that comes from a key wait or a signal rather than from the loop (the time
/// limit, a hang-up).
struct GroupUnderWay {
  ReadPosition position;  ///< where the reading of the group last looked up started
};
GroupUnderWay underWay;

void takeHeapBlocks() {
  if (!takeArticleBlocks()) ioFailure(ENOMEM, "allocating", "the article table");
  takeKillBlocks();
}

void checkStartGroup(LoopTurn& turn) {
  const std::string& startGroup = sessionOptions.startGroup;
  if (startGroup.empty()) return;
  if (!isPlainGroupName(startGroup)) {
    termWarnNotice("not a group name: ", startGroup, " - starting at top of join file");
    return;
  }
  if (!isJoined(startGroup)) {
    termWarnNotice("not joined to ", startGroup, " - starting at top of join file");
    return;
  }
  turn.group = startGroup;
  turn.jump = true;
}

// One turn of the loop for turn.group: set-up, scan, and when the scan kept
// articles and was not left, ordering, selection, reading and the join update.
void readGroup(LoopTurn& turn) {
  // A join line whose name is not a plain Usenet name ("..", "comp/misc",
  // "-oQ/tmp") would name a folder outside the group's, or an option to the
  // news server: it stays in the file as it is, is never read, and the
  // sysop learns of it once a run.
  if (!isPlainGroupName(turn.group)) {
    if (turn.notPlain.insert(turn.group).second)
      termSysopLog("join file line \"" + headerSafe(turn.group) +
                   "\": not a plain group name - passed over");
    return;
  }
  termWriteNotice("group found=", turn.group);
  // The caller sees "no new articles"; the sysop learns why, once a run.
  const GroupFolder folder = setUpGroup(turn.group);
  if (!folder.exists && !newsFromServer() && turn.withoutFolder.insert(turn.group).second)
    termSysopLog("group " + turn.group + ": no folder " + folder.lookedFor);
  const int32_t lastRead = findLastRead(turn.group);
  underWay.position = ReadPosition{lastRead};
  termWriteLn("Reading...");
  const ScanOutcome scan = scanGroup(lastRead, joinedGroupList());
  underWay.position = scan.position;
  if (scan.result == ScanResult::Quit) {
    turn.group.clear();
    turn.jump = true;
    return;
  }
  if (scan.result == ScanResult::Skip || scan.kept < 1) return;
  turn.hadNews = true;
  termWriteLn("Sorting...");
  orderArticles();
  GroupJump jump = runSelectionScreen();
  // Q while an article was fetched ends the run as Q does; what was read stays read.
  if (!readSelectedArticles(1, articleTable.count, true)) jump = GroupJump{true, ""};
  updateJoinFile(turn.group, scan.position, articleTable.highestRead);
  if (jump.jump) {
    turn.jump = true;
    turn.group = jump.target;
  }
}

// The hang-up save: a call dropped or stopped in a group keeps what was read
// there, as leaving the group would (the table holds the group being read).
void saveOnHangUp() {
  if (!articleTable.group.empty() && articleTable.highestRead > 0)
    saveReadPosition(articleTable.group, underWay.position, articleTable.highestRead);
}

void walkJoinedGroups(LoopTurn& turn) {
  // A group named on two lines of the join file would bring the loop back to
  // it for ever: the walk along the file ends at a group already visited
  // since the last jump (a jump back still reads the groups after it).
  std::set<std::string> visited;
  do {
    if (turn.jump) {
      turn.jump = false;
      visited.clear();
    } else {
      turn.group = nextJoinedGroup(turn.group);
      if (visited.count(turn.group) != 0) turn.group.clear();
    }
    if (turn.group.empty()) break;
    visited.insert(turn.group);
    readGroup(turn);
  } while (!turn.group.empty());
}

// The walk along the join file, and after a walk that found nothing new and
// was not ended by Q, the group menu: a caller who joins groups there reads
// them at once, the join file walked again from its top.
void runGroupLoop(LoopTurn& turn) {
  for (;;) {
    walkJoinedGroups(turn);
    const bool quit = turn.jump && turn.group.empty();
    if (quit || turn.hadNews || !offerGroupMenu()) return;
    turn.group.clear();
    turn.jump = false;
  }
}

// The end of a run: the news link closed, the cursor below the last screen.
void finishRun() {
  closeNewsSource();
  termGotoXY(1, termLayout().endRow);
  termNewLine();
}

// The call's time is up (the board's drop file gave it): the group being
// read keeps what was read in it, and the program ends as after Q.
void endCallOnTime() {
  if (!articleTable.group.empty())
    updateJoinFile(articleTable.group, underWay.position, articleTable.highestRead);
  finishRun();
}

}  // namespace

GroupFolder setUpGroup(const std::string& group) {
  GroupFolder folder = groupDirectory(group);
  resetArticleTable(group, folder.dir);
  clearHeaderCache();
  termWriteNotice("basedir=",
                  articleTable.groupDir + ", basedirsuf=" + articleTable.groupDirSuffix);
  loadGroupKillPatterns(group);
  return folder;
}

void runVantrel(int argc, char** argv) {
  installSignalHandlers();
  seedRandom();
  takeHeapBlocks();
  setDefaultOptions();
  LoopTurn turn;
  readCommandLine(argc, argv);
  termOpenChannel(sessionOptions.localMode, sessionOptions.fossilPort,
                  sessionOptions.channelHandle);
  applyTelnetSetting(sessionOptions.localMode, sessionOptions.telnetLine);
  const bool killFileFound = readSiteConfig(ensureJoinFile);
  removeLeftoverFiles();
  warnOfPlainLogin();
  openKillFile(killFileFound);
  openForumSet();
  checkStartGroup(turn);
  backupJoinFile();
  backupKillFile();
  reportDefaultJoinGaps();
  termSetTimeLimit(int64_t{sessionOptions.minutesLeft} * 60, endCallOnTime);
  setHangUpSave(saveOnHangUp);
  runGroupLoop(turn);
  finishRun();
  normalExit(ExitOk);
}
