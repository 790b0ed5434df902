// The article table of the group being read, its three heap blocks, and the
// list of joined group names.
#include "scan/article_table.h"

#include <new>

#include "startup/string_utils.h"

ArticleTable articleTable;
int16_t joinedGroupCount = 0;
ShortString<40> joinedGroups[MaxJoinedGroups + 1];

bool takeArticleBlocks() {
  // Blocks already taken are kept: they live until the program ends.
  if (articleTable.fileNameBlock == nullptr)
    articleTable.fileNameBlock = new (std::nothrow) ShortString<14>[MaxArticles];
  if (articleTable.authorBlock == nullptr)
    articleTable.authorBlock = new (std::nothrow) ShortString<20>[MaxArticles];
  if (articleTable.dateKeyBlock == nullptr)
    articleTable.dateKeyBlock = new (std::nothrow) ShortString<8>[MaxArticles];
  return articleTable.fileNameBlock != nullptr && articleTable.authorBlock != nullptr &&
         articleTable.dateKeyBlock != nullptr;
}

int32_t articleNumber(int row) { return fileNameNumber(articleFileName(row).view()); }

namespace {

template <typename T>
void exchange(T& a, T& b) {
  T held = a;
  a = b;
  b = held;
}

}  // namespace

void swapArticles(int i, int j) {
  exchange(articleTable.subject[i], articleTable.subject[j]);
  exchange(articleFileName(i), articleFileName(j));
  exchange(articleDateKey(i), articleDateKey(j));
  exchange(articleTable.threadDepth[i], articleTable.threadDepth[j]);
  exchange(articleTable.sizeKb[i], articleTable.sizeKb[j]);
  exchange(articleAuthor(i), articleAuthor(j));
  articleTable.subjectShown[i].swap(articleTable.subjectShown[j]);
  articleTable.authorShown[i].swap(articleTable.authorShown[j]);
}

void resetArticleTable() {
  articleTable.count = 0;
  articleTable.highestRead = 0;
}
