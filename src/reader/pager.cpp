// The article pager. The article file is shown row by row as pager_rows.h
// makes them of the lines the article view gives (article_view.h: a
// wire-format file without its marks, headers decoded, a MIME body decoded,
// all in the caller's charset); every count below is of screen rows; the
// screen scrolls, and the cursor is placed only for prompts. Every move back
// reopens the file by its path and skips lines from its start, so an edited
// file is shown in its new form.
//
// The w command writes a copy of the article's lines, each ended by CR LF,
// at the end of the file named (article_file.h).
#include "reader/pager.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/build_profile.h"
#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "reader/article_file.h"
#include "reader/article_lookup.h"
#include "reader/article_view.h"
#include "reader/editor.h"
#include "reader/kill_prompt.h"
#include "reader/pager_rows.h"
#include "reader/poster.h"
#include "reader/reply_composer.h"
#include "scan/article_table.h"
#include "scan/news_source.h"
#include "terminal/help_page.h"
#include "terminal/key_codes.h"
#include "terminal/terminal.h"

namespace {

/// Lines the u key moves back.
constexpr int PagerBackStep = 11;

/// The working record of one showArticle call.
struct PagerState {
  int16_t articleIndex = 0;     ///< the table row shown
  std::string currentLine;      ///< the screen row last read
  std::string articlePath;      ///< the article's file (news_source.h: spool file or server copy)
  PagerRows article;            ///< the article's rows as shown, open while it is shown
  PagerLook look;               ///< how it is shown: wrapped, short header, rot13
  int32_t totalRows = 0;        ///< rows of the whole article, for the status row
  bool statusShown = false;     ///< the status row waits below the page
  int16_t lineCounter = 0;      ///< number of the last line shown, for u
  int16_t pageLines = 0;        ///< lines shown since the screen was cleared
  bool articleDone = false;     ///< leave this article
  int16_t step = 1;             ///< where the reading goes on: 1 next, -1 previous
  bool countsAsRead = true;     ///< the article counts as read once its first screen went out
  bool firstScreenOut = false;  ///< the first wait for a key has come: the screen was written
};

/// True when no line of the article is left. A file that could not be
/// reopened (it vanished while shown) counts as ended.
bool articleAtEnd(PagerState& state) { return pagerRowsAtEnd(state.article); }

/// Opens the article again from its first line, by its path, so that a file
/// changed on disk is read as it is now.
bool reopenArticle(PagerState& state) {
  if (siteConfig.pagerStatus)
    state.totalRows = countPagerRows(state.articlePath, termCharset(), state.look);
  return openPagerRows(state.article, state.articlePath, termCharset(), state.look);
}

void closeArticle(PagerState& state) { closePagerRows(state.article); }

/// Reads the next screen row into currentLine.
void readArticleLine(PagerState& state) { state.currentLine = nextPagerRow(state.article); }

/// With "pagerstatus", the wait for a key shows the place and the keys on
/// the row below the page, where the cursor is.
void showPagerStatus(PagerState& state) {
  if (!siteConfig.pagerStatus) return;
  termWriteText(pagerStatusText(state.article.taken, state.totalRows, articleAtEnd(state)));
  state.statusShown = true;
}

/// Takes the status row away once a key came, so that the next rows or a
/// prompt start on an empty row.
void clearPagerStatus(PagerState& state) {
  if (!state.statusShown) return;
  termWriteText("\r");
  termClearEol();
  state.statusShown = false;
}

/// Writes currentLine as the screen shows it.
void showCurrentLine(PagerState& state) {
  termWriteContent(displayLine(state.currentLine, termCharset()));
  termNewLine();
}

/// The first wait for a key: the screen is written out now, and the article
/// counts as read once all of it went (not when it was dropped).
void firstScreenShown(PagerState& state) {
  if (state.firstScreenOut) return;
  state.firstScreenOut = true;
  if (termFlush() && state.countsAsRead) markRead(articleNumber(state.articleIndex));
}

/// Clears the screen, reopens the file and shows the page ending at line n.
void redisplayTo(PagerState& state, int n) {
  termClearScreen();
  reopenArticle(state);
  state.lineCounter = static_cast<int16_t>(n);
  // Lines before the page that ends at line n are skipped.
  for (int line = 0; line <= n - termLayout().pagerPage && !articleAtEnd(state); ++line) {
    readArticleLine(state);
  }
  state.pageLines = 0;
  for (int line = maxInt(0, n - termLayout().pagerPage + 1); line <= n && !articleAtEnd(state);
       ++line) {
    readArticleLine(state);
    showCurrentLine(state);
    ++state.pageLines;
  }
}

/// Shows up to n further lines, or ends the article at the end of the file.
void scrollForward(PagerState& state, int n) {
  if (articleAtEnd(state)) {
    state.articleDone = true;
    return;
  }
  state.pageLines = static_cast<int16_t>(state.pageLines - n);
  while (!articleAtEnd(state) && state.pageLines < termLayout().pagerPage) {
    readArticleLine(state);
    showCurrentLine(state);
    ++state.pageLines;
    ++state.lineCounter;
  }
}

/// The ? command: the help page, then the article again from its top.
void showPagerHelp(PagerState& state) {
  static constexpr HelpRow postingFollowup = {9, "f - followup (in netnews)"};
  static constexpr HelpRow rows[] = {
      {4, "space,d,CR - forward 1 page, 1/2 page, 1 line"},
      {5, "u - back 1 page"},
      {6, "^ - top line"},
      {7, "n,p - next, previous article"},
      {8, "r - reply to author (in mail)"},
      {9, "f - followup (in netnews) (not yet)"},
      {10, "k - kill by subject or author (will not display again)"},
      {11, "e - edit article on disk"},
      {12, "w - write article to a file"},
      {13, "/ - search for text further on in the article"},
      {14, "L - show an article by its Message-ID"},
      {16, "q - leave the article, as at its end"},
      {17, "t - rot13 the body (again: as it was)"},
      {18, "h - all headers, short headers"},
      {20, "? - help"},
  };
  if (postingOn()) {
    HelpRow shown[std::size(rows)];
    std::copy(std::begin(rows), std::end(rows), shown);
    shown[5] = postingFollowup;
    showHelpPage(shown, siteConfig.organization);
  } else {
    showHelpPage(rows, siteConfig.organization);
  }
  termClearScreen();
  redisplayTo(state, 0);
}

/// The page the article showed before a prompt on its prompt row (or
/// another screen) took its place: the page that ends at its last line
/// shown. At the article's end, the page ends a line before it, and the
/// reading adds that line again, so that the pager waits there again
/// rather than leave the article.
void redisplayShownPage(PagerState& state, std::size_t linesShown, bool atEnd) {
  redisplayTo(state, static_cast<int>(linesShown) - (atEnd ? 2 : 1));
}

/// The / command: the page from the next line after this page's that holds
/// the text asked for, or "not found" and this page again.
void searchArticle(PagerState& state) {
  const std::size_t shown = static_cast<std::size_t>(state.article.taken);
  const bool atEnd = articleAtEnd(state);
  termClearAt(1, termLayout().promptRow);
  termWrite("search: ");
  const std::string text = termReadLine();
  const long found = text.empty() ? -1
                                  : findPagerRow(state.articlePath, termCharset(), state.look,
                                                 static_cast<int32_t>(shown), text);
  if (found >= 0) {
    redisplayTo(state, static_cast<int>(found) + termLayout().pagerPage - 1);
    return;
  }
  if (!text.empty()) termHoldNotice("not found");
  redisplayShownPage(state, shown, atEnd);
}

/// The L command: the article of a Message-ID, then this page again. An
/// article shown from the news server may have taken this one's place in the
/// file that holds it: it is fetched again when so.
void lookUpFromPager(PagerState& state) {
  const std::size_t shown = static_cast<std::size_t>(state.article.taken);
  const bool atEnd = articleAtEnd(state);
  closeArticle(state);
  showArticleByMessageId();
  if (state.articleIndex > 0) state.articlePath = articlePath(state.articleIndex);
  redisplayShownPage(state, shown, atEnd);
}

/// k on an article shown by its Message-ID from outside the table: it has
/// no row to kill by. The caller is told, and the page comes back.
void sayNothingToKill(PagerState& state) {
  const std::size_t shown = static_cast<std::size_t>(state.article.taken);
  const bool atEnd = articleAtEnd(state);
  termHoldNotice("not in this group's list - nothing to kill");
  redisplayShownPage(state, shown, atEnd);
}

/// The w command: appends the article to a named file (created when missing).
void writeArticleToFile(PagerState& state) {
  // An article that went while it was shown leaves the file unmade.
  std::string target;
  TextWriter writer;
  if (askFileName(target) == NamedFile::Named && storedArticleReadable(state.articlePath) &&
      openNamedFile(writer, target) == NamedFile::Open) {
    const bool written = appendStoredArticle(writer, state.articlePath);
    closeTextWriter(writer);
    if (written) {
      // The article comes back right after: say first that the file has it.
      termClearAt(1, termLayout().promptRow);
      termWrite("article written - press any key ");
      termReadKeyPress();
    }
  }
  redisplayTo(state, 0);
}

/// The e command: a trusted user edits the article file; others get nothing.
void editArticle(PagerState& state) {
  if (!sessionOptions.trusted) return;
  closeArticle(state);
  // A server copy is reached through this process's /proc entry, which is
  // closed to the editor while core dumps are off (the password is held).
  lendProcEntry(true);
  const bool ran = runEditor(state.articlePath);
  const int errorNumber = errno;
  lendProcEntry(false);
  if (!ran) {
    termWrite("edit failed - error number ", errorNumber, " - press any key ");
    termReadKeyPress();
  }
  redisplayTo(state, 0);
}

/// Reads one key and carries out its command.
void pagerCommand(PagerState& state) {
  // A special key is one key press, one (empty) command: its second byte
  // must not act on the next article.
  showPagerStatus(state);
  uint8_t key = termReadKeyPress();
  clearPagerStatus(state);
  switch (key) {
    case ' ':
      scrollForward(state, termLayout().pagerStep);
      break;
    case 'd':
      scrollForward(state, PagerHalfStep);
      break;
    case KeyEnter:
      scrollForward(state, 1);
      break;
    case 'u':
      redisplayTo(state, maxInt(0, state.lineCounter - PagerBackStep));
      break;
    case '^':
      redisplayTo(state, 0);
      break;
    case 'n':
      state.articleDone = true;
      break;
    case 'p':
      state.articleDone = true;
      state.step = -1;
      break;
    case 'r':
      // The reply reads the article's headers by its path.
      closeArticle(state);
      composeReply(state.articlePath);
      redisplayTo(state, 0);
      break;
    case 'f':
      // Without a poster, f shows the article again.
      if (postingOn()) {
        closeArticle(state);
        composeFollowup(state.articlePath);
      }
      redisplayTo(state, 0);
      break;
    case 'k':
      if (state.articleIndex == 0)
        sayNothingToKill(state);
      else if (runKillPrompt(state.articleIndex))
        state.articleDone = true;
      break;
    case 'e':
      editArticle(state);
      break;
    case 'w':
      writeArticleToFile(state);
      break;
    case '?':
      showPagerHelp(state);
      break;
    case 'q':
      // Left as at its end: counted read, the next selected article follows.
      state.articleDone = true;
      break;
    case 'h':
      state.look.shortHeaders = !state.look.shortHeaders;
      redisplayTo(state, 0);
      break;
    case 't':
      state.look.rot13 = !state.look.rot13;
      redisplayTo(state, 0);
      break;
    case '/':
      searchArticle(state);
      break;
    case 'L':
      lookUpFromPager(state);
      break;
    default:
      break;
  }
}

/// Shows the article of state.articlePath until the user leaves it.
int showArticleOf(PagerState& state) {
  termClearScreen();
  state.pageLines = 0;
  state.lineCounter = 0;
  state.look.wrap = siteConfig.wrapLines;
  state.look.shortHeaders = siteConfig.shortHeaders;

  // An article that vanished since the scan listed it is simply not shown.
  if (!reopenArticle(state)) return state.step;
  state.articleDone = false;

  while (!state.articleDone) {
    if (articleAtEnd(state)) {
      state.articleDone = true;
    } else {
      while (!articleAtEnd(state) && !state.articleDone) {
        readArticleLine(state);
        showCurrentLine(state);
        ++state.pageLines;
        ++state.lineCounter;
        while (state.pageLines >= termLayout().pagerPage && !state.articleDone) {
          firstScreenShown(state);
          pagerCommand(state);
        }
      }
    }
    // The wait at the end of the article; a redisplay lets the reading go on.
    if (state.pageLines > 0 && !state.articleDone) {
      firstScreenShown(state);
      pagerCommand(state);
    }
  }
  closeArticle(state);
  return state.step;
}

}  // namespace

int showArticle(int index, bool countsAsRead) {
  PagerState state;
  state.countsAsRead = countsAsRead;
  state.articleIndex = static_cast<int16_t>(index);
  state.articlePath = articlePath(index);
  return showArticleOf(state);
}

void showArticleByMessageId() {
  FoundArticle found = askForArticle();
  // Never counted as read: the group's read position is the highest number
  // read, and raising it to an article looked up would pass over every
  // unread one below it.
  if (found.row > 0) {
    showArticle(found.row, false);
  } else if (found.file.outcome == ArticleFetch::Here) {
    PagerState state;
    state.countsAsRead = false;
    state.articlePath = found.file.path;
    showArticleOf(state);
  }
  closeLookedUpArticle(found.file);
}

std::string displayLine(const std::string& text, TermCharset charset) {
  return screenRows(text, charset, false).front();
}
