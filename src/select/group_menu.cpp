// The group menu: one line and one key, then the group list as the selection
// screen's J opens it, with no group being read.
#include "select/group_menu.h"

#include <cstdint>
#include <string>

#include "config/site_config.h"
#include "reader/mail_headers.h"
#include "scan/news_source.h"
#include "select/group_list.h"
#include "state/join_file.h"
#include "terminal/terminal.h"

bool offerGroupMenu() {
  termWrite(GroupMenuOffer, " ");
  const uint8_t key = termReadKeyPress();
  termNewLine();
  if (key != 'J' && key != 'j') return false;
  runGroupList("");
  termClearScreen();
  termGotoXY(1, 1);
  return true;
}

void reportDefaultJoinGaps() {
  if (!joinState.madeFromDefault) return;
  std::string missing;
  for (int i = 1; i <= joinState.joinedGroupCount; ++i) {
    const std::string group(joinState.joinedGroups[i].view());
    if (group.empty() || siteCarriesGroup(group)) continue;
    missing += (missing.empty() ? "" : ", ") + headerSafe(group);
  }
  if (!missing.empty())
    termSysopLog("default join file " + siteConfig.defaultJoinPath +
                 " names groups this site does not carry: " + missing);
}
