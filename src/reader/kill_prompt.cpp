// The pager's kill prompt: one key chooses what to kill and where; the entry
// itself is written by the kill file module.
#include "reader/kill_prompt.h"

#include "base/build_profile.h"
#include "base/short_string.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "scan/news_source.h"
#include "state/kill_file.h"
#include "terminal/terminal.h"

namespace {

constexpr const char* KillPromptText =
    "this group: <s>ubject <f>rom; always <S>ubject <F>rom; <o>ops";

bool isKillAnswer(uint8_t key) {
  return key == 's' || key == 'f' || key == 'S' || key == 'F' || key == 'o';
}

/// The From piece an f or F answer kills for the row: the first word of the
/// author's name as the table holds it; but when the name is empty or starts
/// with a blank (" Chris Almy", whose first word is empty), the address of the
/// article's From: header. byAddress says which was used.
std::string authorPattern(int row, bool& byAddress) {
  const FoundHeader from = findHeader(articlePath(row), "from:");
  const std::string_view name = personalNameOf(from.value);
  const std::string_view address = addressOf(from.value);
  // "( Bob)" has no address: its "(" is not one.
  byAddress = from.found && (name.empty() || name.front() == ' ') && !address.empty() &&
              address.find_first_of("( ") == std::string_view::npos;
  if (byAddress) return std::string(address);
  return std::string(addressOf(articleAuthor(row).view()));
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
    bool byAddress = false;
    const std::string pattern = authorPattern(row, byAddress);
    if (!pattern.empty())
      termWriteNotice(byAddress ? "kill by address: " : "kill by name: ", pattern);
    const ShortString<20> author = articleAuthor(row);
    added = addKillEntry("From", pattern, key == 'F', articleTable.group);
    // The table holds the shown author only: a row is matched by it, and, for
    // an address, by being the same author.
    for (int i = 1; i <= articleTable.count; ++i) {
      if (isKilledAuthor(articleAuthor(i).view()) ||
          (added && byAddress && articleAuthor(i).view() == author.view()))
        setSelected(i, false);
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
