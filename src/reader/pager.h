// The article pager: shows one selected article a page at a time and carries
// out the one-key commands (scroll, back, next/previous, leave, write, edit,
// reply, kill, search, look up by Message-ID, rot13, headers, help),
// drawing the page again after each command that left it.
#pragma once

#include <string>

#include "text/charset.h"

/// Shows row index until the user leaves it, returning the reading loop's
/// step: -1 for the previous article (p), else 1. A file that is gone returns
/// at once. When countsAsRead, the article is marked read (markRead) as soon
/// as its first screen was written out to the caller, so that a hang-up
/// while it is shown keeps it read, and one before does not.
int showArticle(int index, bool countsAsRead = true);
/// L: asks for a Message-ID (article_lookup.h) and shows that article,
/// never counted as read; one from the news server that is not a row of
/// the table has nothing for k to kill by, and n and p leave it. The caller
/// draws its screen again.
void showArticleByMessageId();
/// The screen text of an article line (in the terminal charset): tabs
/// expanded, controls as stand-ins, trailing blanks cut, and from 80 cells
/// on the first 78 cells and "<".
std::string displayLine(const std::string& text, TermCharset charset);
