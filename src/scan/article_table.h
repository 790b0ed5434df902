// The article table: one row per kept article of the group being read, plus
// the group's name, spool directory and read positions.
#pragma once

#include <cstdint>
#include <string>

#include "base/build_profile.h"
#include "base/short_string.h"

/// Rows are numbered 1..count. fileName, author and dateKey live in heap
/// blocks taken once at start-up; use the accessors below for them.
struct ArticleTable {
  std::string group;             ///< the group being read
  std::string groupDir;          ///< its spool directory
  std::string groupDirSuffix;    ///< "\\", or empty when groupDir ends in ":"
  int16_t count = 0;             ///< rows in use
  int32_t highestCollected = 0;  ///< highest article number the last scan kept
  int32_t highestRead = 0;       ///< becomes the join file's number
  int16_t threadDepth[MaxArticles + 1] = {};
  int16_t sizeKb[MaxArticles + 1] = {};
  ShortString<70> subject[MaxArticles + 1];
  /// The subject (its "Re: "s taken off) and the author as the screen shows
  /// them: encoded words decoded, in the terminal charset, not yet cut.
  std::string subjectShown[MaxArticles + 1];
  std::string authorShown[MaxArticles + 1];
  /// The Message-ID: header's value, blanks at its ends dropped (L finds a
  /// row by it); empty when the head has none.
  std::string messageId[MaxArticles + 1];
  bool selected[MaxArticles + 1] = {};
  ShortString<14>* fileNameBlock = nullptr;  ///< MaxArticles entries of 15 bytes
  ShortString<20>* authorBlock = nullptr;    ///< MaxArticles entries of 21 bytes
  ShortString<8>* dateKeyBlock = nullptr;    ///< MaxArticles entries of 9 bytes
};

extern ArticleTable articleTable;

/// Takes the three heap blocks; false when memory cannot supply them.
bool takeArticleBlocks();

inline ShortString<14>& articleFileName(int row) { return articleTable.fileNameBlock[row - 1]; }
inline ShortString<20>& articleAuthor(int row) { return articleTable.authorBlock[row - 1]; }
inline ShortString<8>& articleDateKey(int row) { return articleTable.dateKeyBlock[row - 1]; }

/// The row's file name read as a decimal article number (0 when not a number).
int32_t articleNumber(int row);
/// Selects row `row` or takes its selection away.
inline void setSelected(int row, bool on) { articleTable.selected[row] = on; }
/// Takes the selection away from rows first..last.
void clearSelections(int first, int last);
/// Counts article `number` as read: highestRead rises to it when it is above.
void markRead(int32_t number);
/// Counts every article the scan kept as read (highestRead = highestCollected).
void markAllRead();

/// One row's columns but `selected`, held apart while rows move.
struct ArticleRow {
  ShortString<70> subject;   ///< subject[row]
  ShortString<14> fileName;  ///< articleFileName(row)
  ShortString<8> dateKey;    ///< articleDateKey(row)
  ShortString<20> author;    ///< articleAuthor(row)
  int16_t threadDepth = 0;   ///< threadDepth[row]
  int16_t sizeKb = 0;        ///< sizeKb[row]
  std::string subjectShown;  ///< subjectShown[row]
  std::string authorShown;   ///< authorShown[row]
  std::string messageId;     ///< messageId[row]
};

/// Moves row `row` into `aside`, every column but `selected`; the row's
/// shown texts are left empty.
void takeArticle(int row, ArticleRow& aside);
/// Moves row `from` onto row `to`, every column but `selected`; from's
/// shown texts are left empty.
void moveArticle(int to, int from);
/// Moves `aside` onto row `row`, every column but `selected`.
void putArticle(int row, ArticleRow& aside);
/// A scan's start: no article collected yet (highestCollected 0); the rows
/// it adds follow the count's.
void startCollecting();
/// Moves `row` in after the last row, for the scan that kept article
/// `number`: highestCollected rises to it when it is above. The table must
/// have room (count below MaxArticles).
void appendArticleRow(ArticleRow& row, int32_t number);
/// Group set-up: the group and its directory (and suffix), count and
/// highestRead to 0.
void resetArticleTable(const std::string& group, const std::string& directory);
