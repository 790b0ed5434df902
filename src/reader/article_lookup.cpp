// Looking an article up by its Message-ID. The table is asked first: a row
// found is shown as the pager shows any row, fetched by its number over a
// news server. Only a server is asked for what the table lacks; a spool
// has no index of Message-IDs beyond the rows scanned. The article shown
// is never counted as read: the group's read position is the highest
// number read, and raising it to a row looked up would pass over every
// unread article below it.
#include "reader/article_lookup.h"

#include "base/build_profile.h"
#include "base/string_utils.h"
#include "news/message_id.h"
#include "reader/article_file.h"
#include "reader/pager.h"
#include "scan/article_table.h"
#include "scan/news_source.h"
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

/// Shows table row `row`, or says why it cannot be had now.
void showRow(int row) {
  const ArticleFetch ready = newsFromServer()                          ? fetchRowArticle(row)
                             : storedArticleReadable(articlePath(row)) ? ArticleFetch::Here
                                                                       : ArticleFetch::Gone;
  if (ready == ArticleFetch::Here)
    showArticle(row, false);
  else
    sayNotHad(ready);
}

}  // namespace

int rowOfMessageId(const std::string& messageId) {
  for (int row = 1; row <= articleTable.count; ++row)
    if (articleTable.messageId[row] == messageId) return row;
  return 0;
}

void lookUpArticle() {
  termClearAt(1, PromptRow);
  termWrite("Message-ID: ");
  const std::string typed = termReadLine();
  if (trimBoth(typed).empty()) return;
  std::string id;
  std::string problem;
  if (!parseMessageId(typed, id, problem)) {
    termHoldNotice("not a Message-ID - " + problem);
    return;
  }
  if (const int row = rowOfMessageId(id); row > 0) {
    showRow(row);
  } else if (!newsFromServer()) {
    termHoldNotice("no such article");
  } else {
    LookedUpArticle article = serverArticleById(id);
    if (article.outcome == ArticleFetch::Here)
      showArticleFile(article.path);
    else
      sayNotHad(article.outcome);
    closeLookedUpArticle(article);
  }
}
