// The article table of the group being read and its three heap blocks.
#include "scan/article_table.h"

#include <new>
#include <utility>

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

void takeArticle(int row, ArticleRow& aside) {
  aside.subject = articleTable.subject[row];
  aside.fileName = articleFileName(row);
  aside.dateKey = articleDateKey(row);
  aside.author = articleAuthor(row);
  aside.threadDepth = articleTable.threadDepth[row];
  aside.sizeKb = articleTable.sizeKb[row];
  aside.subjectShown = std::move(articleTable.subjectShown[row]);
  aside.authorShown = std::move(articleTable.authorShown[row]);
  aside.messageId = std::move(articleTable.messageId[row]);
}

void moveArticle(int to, int from) {
  articleTable.subject[to] = articleTable.subject[from];
  articleFileName(to) = articleFileName(from);
  articleDateKey(to) = articleDateKey(from);
  articleAuthor(to) = articleAuthor(from);
  articleTable.threadDepth[to] = articleTable.threadDepth[from];
  articleTable.sizeKb[to] = articleTable.sizeKb[from];
  articleTable.subjectShown[to] = std::move(articleTable.subjectShown[from]);
  articleTable.authorShown[to] = std::move(articleTable.authorShown[from]);
  articleTable.messageId[to] = std::move(articleTable.messageId[from]);
}

void putArticle(int row, ArticleRow& aside) {
  articleTable.subject[row] = aside.subject;
  articleFileName(row) = aside.fileName;
  articleDateKey(row) = aside.dateKey;
  articleAuthor(row) = aside.author;
  articleTable.threadDepth[row] = aside.threadDepth;
  articleTable.sizeKb[row] = aside.sizeKb;
  articleTable.subjectShown[row] = std::move(aside.subjectShown);
  articleTable.authorShown[row] = std::move(aside.authorShown);
  articleTable.messageId[row] = std::move(aside.messageId);
}

void startCollecting() { articleTable.highestCollected = 0; }

void appendArticleRow(ArticleRow& row, int32_t number) {
  articleTable.count = static_cast<int16_t>(articleTable.count + 1);
  putArticle(articleTable.count, row);
  if (number > articleTable.highestCollected) articleTable.highestCollected = number;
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
