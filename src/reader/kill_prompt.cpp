// The pager's kill prompt: one key chooses what to kill and where; the entry
// itself is written by the kill file module.
#include "reader/kill_prompt.h"

#include "base/build_profile.h"
#include "base/short_string.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "state/kill_file.h"
#include "terminal/terminal.h"

namespace {

constexpr const char* KillPromptText =
    "this group: <s>ubject <f>rom; always <S>ubject <F>rom; <o>ops";

bool isKillAnswer(uint8_t key) {
  return key == 's' || key == 'f' || key == 'S' || key == 'F' || key == 'o';
}

}  // namespace

bool applyKillAnswer(int row, uint8_t key) {
  bool added = false;
  if (key == 's' || key == 'S') {
    added =
        addKillEntry("Subject", articleTable.subject[row].str(), key == 'S', articleTable.group);
    for (int i = 1; i <= articleTable.count; ++i) {
      if (isKilledSubject(articleTable.subject[i].view())) setSelected(i, false);
    }
  } else if (key == 'f' || key == 'F') {
    added = addKillEntry("From", std::string(addressOf(articleAuthor(row).view())), key == 'F',
                         articleTable.group);
    for (int i = 1; i <= articleTable.count; ++i) {
      if (isKilledAuthor(articleAuthor(i).view())) setSelected(i, false);
    }
  } else {
    return false;  // "o": the article stays open
  }
  if (!added) {
    // Nothing was hidden: the article stays open.
    termClearAt(1, termLayout().promptRow);
    termWrite("nothing to kill - press any key ");
    termReadKeyPress();
    termClearAt(1, termLayout().promptRow);
  }
  return added;
}

bool runKillPrompt(int row) {
  uint8_t key = 0;
  do {
    termClearAt(1, termLayout().promptRow);
    termWriteText(KillPromptText);
    key = termReadKey();
  } while (!isKillAnswer(key));
  termClearAt(1, termLayout().promptRow);
  return applyKillAnswer(row, key);
}
