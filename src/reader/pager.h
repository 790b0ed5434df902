// The article pager: shows one selected article a page at a time and carries
// out the one-key commands (scroll, back, next/previous, write, edit, reply,
// kill, help), drawing the page again after each command that left it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_file.h"
#include "reader/article_view.h"

/// The working record of one showArticle call.
struct PagerState {
  int16_t articleIndex = 0;     ///< the table row shown
  std::string currentLine;      ///< the line last read
  std::string articlePath;      ///< the article's file (news_source.h: spool file or server copy)
  ArticleView article;          ///< the article as shown, open while it is shown
  int16_t lineCounter = 0;      ///< number of the last line shown, for u
  int16_t pageLines = 0;        ///< lines shown since the screen was cleared
  bool articleDone = false;     ///< leave this article
  int16_t step = 1;             ///< where the reading goes on: 1 next, -1 previous
  bool countsAsRead = true;     ///< the article counts as read once its first screen went out
  bool firstScreenOut = false;  ///< the first wait for a key has come: the screen was written
};

/// Shows row index until the user leaves it, returning the reading loop's
/// step: -1 for the previous article (p), else 1. A file that is gone returns
/// at once. When countsAsRead, the article is marked read (markRead) as soon
/// as its first screen was written out to the caller, so that a hang-up
/// while it is shown keeps it read, and one before does not.
int showArticle(int index, bool countsAsRead = true);
/// Reads one key and carries out its command.
void pagerCommand(PagerState& state);
/// Clears the screen, reopens the file and shows the page ending at line n.
void redisplayTo(PagerState& state, int n);
/// Shows up to n further lines, or ends the article at the end of the file.
void scrollForward(PagerState& state, int n);
/// The screen text of an article line (in the terminal charset): tabs
/// expanded, controls as stand-ins, trailing blanks cut, and from 80 cells
/// on the first 78 cells and "<".
std::string displayLine(const std::string& text, TermCharset charset);
/// The ? command: the help page, then the article again from its top.
void showPagerHelp(PagerState& state);
/// The w command: appends the article to a named file (created when missing).
void writeArticleToFile(PagerState& state);
/// The e command: a trusted user edits the article file; others get nothing.
void editArticle(PagerState& state);

/// The file a caller who is not trusted may write to: typedName (its parts
/// split by "\" or "/") inside homeDir. False for an empty name, a drive, a
/// leading "\", a ".." part, or one of the program's own files in homeDir.
bool confinedWriteName(const std::string& typedName, const std::string& homeDir,
                       std::string& dosPath);
