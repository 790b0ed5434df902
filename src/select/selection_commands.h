// The selection screen's key loop: the selection keys and prompts, the help
// page, and the reading loop over the selected rows.
#pragma once

#include <string>

#include "select/selection_page.h"

/// Where the group loop goes after the selection screen.
struct GroupJump {
  bool jump = false;   ///< false: on along the join file
  std::string target;  ///< the group to read next; empty ends the run
};

/// The key loop of one group; leaves selections and highestRead, and returns
/// the jump that G, P or Q asked for.
GroupJump runSelectionScreen();
/// Shows every selected row from first to last through showArticle; an
/// article too large to fetch is passed over (counted as read when the
/// others are). False when Q, pressed while an article was fetched, ends the
/// reading.
bool readSelectedArticles(int first, int last, bool countAsRead);
/// The help page; any key returns to the page, which is drawn again.
void showSelectionHelp(SelectionState& state);
