// Fuzzes the selection screen's key loop over a small article table: the
// first byte sets the table's size and the channel, the rest are keys. An
// Enter and a few Q keys follow them, so that the loop always ends before
// the keys do (running out of keys would end the program).
#include <cstdint>
#include <iterator>
#include <string>

#include "base/build_profile.h"
#include "base/string_utils.h"
#include "config/forum_set.h"
#include "config/site_config.h"
#include "fuzz_support.h"
#include "scan/article_table.h"
#include "select/selection_commands.h"
#include "state/join_file.h"
#include "terminal/terminal.h"

namespace {

using fuzz_support::require;

/// Keys after the input's own: CAN ends a terminal answer string the input
/// left open (whose bytes are no keys), Enter ends a line being edited or
/// answers a one-key prompt, a second Enter the line that prompt may ask for
/// next (W's question, then its file name), and Q leaves the screen from
/// wherever the loop then is.
constexpr const char* FinalKeys = "\x18\r\rQQQQ";
/// The scan's highest kept number, which X makes the read position.
constexpr int32_t HighestCollected = 5000;

/// Subjects in runs, so that "*" has rows alike to select.
constexpr const char* Subjects[] = {
    "thread one", "Re: thread one", "", "thread two",
    "a subject long enough to be cut at the screen's fifty-character column, and on"};

void fillTable() {
  require(takeArticleBlocks(), "article blocks are taken");
  for (int row = 1; row <= MaxArticles; ++row) {
    articleTable.subject[row].assign(Subjects[(row / 3) % std::size(Subjects)]);
    articleTable.threadDepth[row] = static_cast<int16_t>(row % 5);
    articleTable.sizeKb[row] = static_cast<int16_t>((row * 37) % 10000);
    articleFileName(row).assign(intToText(1000 + row));
    articleAuthor(row).assign("author number " + intToText(row));
    articleDateKey(row).assign("19930405");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  siteConfig.userHomeDir = fuzz_support::startInScratchHome();
  siteConfig.joinPath = siteConfig.userHomeDir + "/join";
  fuzz_support::writeFile(siteConfig.joinPath, "news.answers 3\r\ncomp.misc 10\r\nalt.test 0\r\n");
  // The group's directory holds no article files: a selected row is passed
  // over as removed since the scan, so the pager is never entered.
  articleTable.groupDir = fuzz_support::scratchDirectory("spool/comp/misc");
  articleTable.groupDirSuffix = "\\";
  articleTable.group = "comp.misc";
  fillTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  articleTable.count = static_cast<int16_t>(1 + (data[0] >> 1) % MaxArticles);
  articleTable.highestCollected = HighestCollected;
  articleTable.highestRead = 0;

  termCloseChannel();
  std::string keys(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool console = (data[0] & 1) != 0;
  // On the serial channel the final keys must not end inside a telnet command.
  if (!console) keys += fuzz_support::closeTelnetCommand(keys);
  fuzz_support::setStandardInput(keys + FinalKeys);
  termOpenChannel(console, 0);

  GroupJump jump = runSelectionScreen();

  require(articleTable.highestRead == 0 || articleTable.highestRead == HighestCollected,
          "only X moves the read position when no article is shown");
  if (jump.jump && !jump.target.empty())
    require(isJoined(jump.target), "a jump goes to a joined group");
  return 0;
}
