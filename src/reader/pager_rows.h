// The rows the pager shows of an article: its lines as the article view
// gives them, the routine header lines left out when only the short header
// is asked for, the body turned by rot13 on request, and each line made
// screen rows, cut before the 80th column with "<" or wrapped over as many
// rows as it needs. Rows are what the pager counts, so paging, going back
// and the place in percent agree however lines are cut or wrapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/article_view.h"
#include "text/charset.h"

/// Characters of a body line kept when lines wrap (the rest is passed over):
/// a few hundred rows at most.
inline constexpr std::size_t WrappedLineLimit = 32 * 1024;

/// How lines become rows.
struct PagerLook {
  bool wrap = false;          ///< long lines wrap instead of being cut with "<"
  bool shortHeaders = false;  ///< of the header only From:, Subject:, Date:, Newsgroups:
  bool rot13 = false;         ///< the body's Latin letters turned by 13 places
};

/// One article open for showing, a row at a time.
struct PagerRows {
  ArticleView view;               ///< the article, open while it is shown
  PagerLook look;                 ///< how its lines become rows
  std::vector<std::string> rows;  ///< rows of the line last read, not all taken yet
  std::size_t nextRow = 0;        ///< index of the next row in rows
  std::string line;               ///< the line those rows were made of, as shown (for a search)
  bool inBody = false;            ///< the empty line that ends the header was read
  bool headerShown = true;        ///< the last header line was shown (so are its continuations)
  int32_t taken = 0;              ///< rows taken since the article was opened
};

/// Opens the article at dosPath from its first line; false when it cannot be.
bool openPagerRows(PagerRows& rows, const std::string& dosPath, TermCharset charset,
                   PagerLook look);
/// True when no row is left (or the article is not open).
bool pagerRowsAtEnd(PagerRows& rows);
/// The next row; empty at the end.
std::string nextPagerRow(PagerRows& rows);
void closePagerRows(PagerRows& rows);
/// Every row the article at dosPath makes with that look (0 when it does
/// not open): what the place in percent is taken of.
int32_t countPagerRows(const std::string& dosPath, TermCharset charset, PagerLook look);

/// The number (from 0) of the first row, from row `from` on, that begins a
/// line holding `text` (ASCII case aside, containsIgnoringCase) of the
/// article at dosPath shown with that look; -1 when none does or it cannot
/// be opened. A line is matched whole, however its rows are cut or wrapped.
long findPagerRow(const std::string& dosPath, TermCharset charset, PagerLook look, int32_t from,
                  std::string_view text);

/// The screen rows of one article line (in the terminal charset): tabs
/// expanded, controls as stand-ins, trailing blanks cut; a line of 80 cells
/// or more is cut to 78 cells and "<", or when wrapping goes on in rows of
/// 79 cells (the 80th column is never reached: a terminal would wrap or
/// scroll there). Always at least one row.
std::vector<std::string> screenRows(const std::string& text, TermCharset charset, bool wrap);
/// True for the header lines the short header shows: From:, Subject:,
/// Date: and Newsgroups:, the name in any case.
bool isShortHeaderLine(std::string_view line);
/// The text with every ASCII letter turned 13 places (twice gives it back).
std::string rot13(std::string_view text);
/// The pager's status row: the place (rows shown of all rows, in percent)
/// and the main keys, or the end of the article and its keys; under 80 cells.
std::string pagerStatusText(int32_t shown, int32_t total, bool atEnd);
