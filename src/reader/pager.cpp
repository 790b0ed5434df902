// The article pager. The article file is shown line by line as the article
// view gives it (article_view.h: a wire-format file without its marks,
// headers decoded, a MIME body decoded, all in the caller's charset); the
// screen scrolls, and the cursor is placed only for prompts. Every move back
// reopens the file by its path and skips lines from its start, so an edited
// file is shown in its new form.
//
// The w command writes a copy of the article's lines, each ended by CR LF,
// at the end of the file named (which is created when it does not exist).
// Articles are news, not the program's own files: a Ctrl-Z in one is a byte
// of its text, and w copies lines of any length whole.
#include "reader/pager.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "base/build_profile.h"
#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "reader/article_text.h"
#include "reader/article_view.h"
#include "reader/editor.h"
#include "reader/kill_prompt.h"
#include "reader/reply_composer.h"
#include "scan/article_table.h"
#include "scan/news_source.h"
#include "terminal/content_filter.h"
#include "terminal/help_page.h"
#include "terminal/key_codes.h"
#include "terminal/terminal.h"
#include "text/cell_width.h"

namespace {

/// Lines the u key moves back.
constexpr int PagerBackStep = 11;

/// Files of the program's own in a user's home directory, which a caller who
/// is not trusted may not overwrite or extend with an article.
constexpr const char* OwnFileNames[] = {"join",      "kill",         "join.bak", "kill.bak",
                                        "join.lck",  "kill.lck",     "mailsig",  "forward",
                                        "mailcount", "mailcount.lck"};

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

/// True when no line of the article is left. A file that could not be
/// reopened (it vanished while shown) counts as ended.
bool articleAtEnd(PagerState& state) { return articleViewAtEnd(state.article); }

/// Opens the article again from its first line, by its path, so that a file
/// changed on disk is read as it is now.
void reopenArticle(PagerState& state) {
  openArticleView(state.article, state.articlePath, termCharset());
}

void closeArticle(PagerState& state) { closeArticleView(state.article); }

/// Reads the next line into currentLine.
void readArticleLine(PagerState& state) { state.currentLine = nextArticleViewLine(state.article); }

/// Copies the stored article's next line, whole, to the writer.
void copyArticleLine(ArticleText& stored, TextWriter& writer) {
  std::string piece;
  for (bool ended = false; !ended;) {
    ended = readArticlePiece(stored, piece);
    writeText(writer, piece);
  }
  writeTextLine(writer, "");
}

/// Writes currentLine as the screen shows it.
void showCurrentLine(PagerState& state) {
  termWriteContent(displayLine(state.currentLine, termCharset()));
  termNewLine();
}

/// The parts of a DOS path text between its "\" separators.
std::vector<std::string> pathParts(const std::string& path) {
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool isOwnFileName(const std::string& name) {
  std::string lower = lowerCase(name);
  for (const char* own : OwnFileNames) {
    if (lower == own) return true;
  }
  return false;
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
  for (int line = 0; line <= n - PagerPage && !articleAtEnd(state); ++line) {
    readArticleLine(state);
  }
  state.pageLines = 0;
  for (int line = maxInt(0, n - PagerPage + 1); line <= n && !articleAtEnd(state); ++line) {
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
  while (!articleAtEnd(state) && state.pageLines < PagerPage) {
    readArticleLine(state);
    showCurrentLine(state);
    ++state.pageLines;
    ++state.lineCounter;
  }
}

/// The ? command: the help page, then the article again from its top.
void showPagerHelp(PagerState& state) {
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
      {20, "? - help"},
  };
  showHelpPage(rows, siteConfig.organization);
  termClearScreen();
  redisplayTo(state, 0);
}

/// The w command: appends the article to a named file (created when missing).
void writeArticleToFile(PagerState& state) {
  termGotoXY(1, PromptRow);
  termClearEol();
  termWrite("file name: ");
  std::string typed = slashesToBackslashes(termReadLine());

  // A caller who is not trusted writes only inside the home directory; a
  // trusted user may name any file. An empty name writes nothing.
  std::string target;
  bool allowed = false;
  if (sessionOptions.trusted) {
    target = typed;
    allowed = !target.empty();
  } else {
    allowed = confinedWriteName(typed, siteConfig.userHomeDir, target);
  }

  if (allowed) {
    // The lines are counted first and exactly that many copied, so that a
    // name that is the article file itself cannot make the copy chase its
    // own end for ever.
    // The article is copied as it is stored, not as it is shown.
    int32_t lineCount = 0;
    ArticleText stored;
    bool readable = openArticleText(stored, state.articlePath);
    for (; readable && !atEndOfArticle(stored); ++lineCount) readArticleLine(stored);
    TextWriter writer;
    // An existing file is extended; a missing one is created, never emptied.
    // Neither is done through a symbolic link at the name, nor, for a caller
    // who is not trusted, through one at a folder of the home on the way:
    // such a link could lead the copy anywhere.
    auto open = [&](CreateMode mode) {
      return sessionOptions.trusted ? openTextWriter(writer, target, LineEnd::CrLf, mode)
                                    : openTextWriterBeneath(writer, siteConfig.userHomeDir, target,
                                                            LineEnd::CrLf, mode);
    };
    const bool opened =
        readable && (open(CreateMode::Append) || (errno == ENOENT && open(CreateMode::Exclusive)));
    if (readable && !opened) termHoldNotice("that name cannot be used - nothing written");
    if (opened) {
      closeArticleText(stored);
      openArticleText(stored, state.articlePath);
      for (int32_t line = 0; line < lineCount && !atEndOfArticle(stored); ++line) {
        copyArticleLine(stored, writer);
      }
      closeTextWriter(writer);
      // The article comes back right after: say first that the file has it.
      termClearAt(1, PromptRow);
      termWrite("article written - press any key ");
      termReadKeyPress();
    }
  } else if (!typed.empty()) {
    termHoldNotice("that name cannot be used - nothing written");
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
  const int errorNumber = runEditor(state.articlePath);
  lendProcEntry(false);
  if (errorNumber != 0) {
    termWrite("edit failed - error number ", errorNumber, " - press any key ");
    termReadKeyPress();
  }
  redisplayTo(state, 0);
}

/// Reads one key and carries out its command.
void pagerCommand(PagerState& state) {
  // A special key is one key press, one (empty) command: its second byte
  // must not act on the next article.
  uint8_t key = termReadKeyPress();
  switch (key) {
    case ' ':
      scrollForward(state, PagerStep);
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
      // Follow-ups are not provided.
      redisplayTo(state, 0);
      break;
    case 'k':
      if (runKillPrompt(state.articleIndex)) state.articleDone = true;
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
    default:
      break;
  }
}

}  // namespace

int showArticle(int index, bool countsAsRead) {
  PagerState state;
  state.countsAsRead = countsAsRead;
  termClearScreen();
  state.pageLines = 0;
  state.lineCounter = 0;
  state.articleIndex = static_cast<int16_t>(index);
  state.articlePath = articlePath(index);

  // An article that vanished since the scan listed it is simply not shown.
  if (!openArticleView(state.article, state.articlePath, termCharset())) return state.step;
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
        while (state.pageLines >= PagerPage && !state.articleDone) {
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

std::string displayLine(const std::string& text, TermCharset charset) {
  std::string trimmed = trimRight(contentSafeText(expandTabs(text, charset), charset));
  // The 80th column is never reached: a terminal would wrap or scroll there.
  if (cellsOf(trimmed, charset) >= 80) return std::string(fitCells(trimmed, 78, charset)) + "<";
  return trimmed;
}

bool confinedWriteName(const std::string& typedName, const std::string& homeDir,
                       std::string& dosPath) {
  std::string name = slashesToBackslashes(typedName);
  if (name.empty() || name.find(':') != std::string::npos || name[0] == '\\') return false;
  std::vector<std::string> kept;
  for (const std::string& part : pathParts(name)) {
    if (part == "..") return false;
    if (part.empty() || part == ".") continue;
    kept.push_back(part);
  }
  // "." alone names the home directory itself; a single part may not be one
  // of the files the program keeps there.
  if (kept.empty()) return false;
  if (kept.size() == 1 && isOwnFileName(kept[0])) return false;
  dosPath = homeDir;
  for (const std::string& part : kept) dosPath += "\\" + part;
  // A path longer than a text holds would be cut to another name, perhaps
  // one of the files above ("joinx" under a long home directory becoming
  // "join"): such a name is refused, not shortened.
  return dosPath.size() <= 255;
}
