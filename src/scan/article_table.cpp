// The article table of the group being read and its three heap blocks.
#include "scan/article_table.h"

#include <new>

#include "base/string_utils.h"

ArticleTable articleTable;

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

void resetArticleTable(const std::string& group, const std::string& directory) {
  articleTable.group = group;
  articleTable.groupDir = directory;
  articleTable.groupDirSuffix = !directory.empty() && directory.back() == ':' ? "" : "\\";
  articleTable.count = 0;
  articleTable.highestRead = 0;
}

void clearSelections(int first, int last) {
  for (int i = first; i <= last; ++i) articleTable.selected[i] = false;
}

void markRead(int32_t number) {
  if (number > articleTable.highestRead) articleTable.highestRead = number;
}

void markAllRead() { articleTable.highestRead = articleTable.highestCollected; }
