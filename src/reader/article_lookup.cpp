// Looking an article up by its Message-ID. The table is asked first: a row
// found is shown as the pager shows any row, fetched by its number over a
// news server. Only a server is asked for what the table lacks; a spool
// has no index of Message-IDs beyond the rows scanned.
#include "reader/article_lookup.h"

#include "base/string_utils.h"
#include "news/message_id.h"
#include "reader/article_file.h"
#include "scan/article_table.h"
#include "terminal/terminal.h"

namespace {

/// Says what became of an article that was not had; a key that cut the
/// server's wait short is taken (the caller is back at its screen).
void sayNotHad(ArticleFetch outcome) {
  if (outcome == ArticleFetch::Stopped)
    takeStopKey();
  else
    termHoldNotice(outcome == ArticleFetch::TooLarge ? "article too large" : "no such article");
}

/// Whether table row `row` can be shown now; says why not when it cannot.
bool rowReady(int row) {
  const ArticleFetch ready = newsFromServer()                          ? fetchRowArticle(row)
                             : storedArticleReadable(articlePath(row)) ? ArticleFetch::Here
                                                                       : ArticleFetch::Gone;
  if (ready != ArticleFetch::Here) sayNotHad(ready);
  return ready == ArticleFetch::Here;
}

}  // namespace

int rowOfMessageId(const std::string& messageId) {
  for (int row = 1; row <= articleTable.count; ++row)
    if (articleTable.messageId[row] == messageId) return row;
  return 0;
}

FoundArticle askForArticle() {
  FoundArticle found;
  termClearAt(1, termLayout().promptRow);
  termWrite("Message-ID: ");
  const std::string typed = termReadLine();
  if (trimBoth(typed).empty()) return found;
  std::string id;
  std::string problem;
  if (!parseMessageId(typed, id, problem)) {
    termHoldNotice("not a Message-ID - " + problem);
  } else if (const int row = rowOfMessageId(id); row > 0) {
    if (rowReady(row)) found.row = row;
  } else if (!newsFromServer()) {
    termHoldNotice("no such article");
  } else {
    found.file = serverArticleById(id);
    if (found.file.outcome != ArticleFetch::Here) sayNotHad(found.file.outcome);
  }
  return found;
}
