// An article as the pager and the reply quoting show it, a line at a time:
// the article the file holds (article_text.h), header lines with their
// encoded words decoded, then the body decoded
// (quoted-printable, base64, multipart) and converted to the terminal
// charset. A plain body is read a line at a time; a MIME-coded one is read
// whole (up to a limit) to be decoded. The file is never changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reader/article_text.h"
#include "text/charset.h"

/// Bytes of a MIME-coded body decoded at most; the lines after them are
/// shown as they are.
inline constexpr std::size_t MimeBodyLimit = 16 * 1024 * 1024;

/// One open article.
struct ArticleView {
  ArticleText file;                             ///< the article, read from its start
  bool open = false;                            ///< the file is open
  TermCharset charset = TermCharset::EightBit;  ///< the charset lines are shown in
  std::vector<std::string> ready;               ///< decoded lines not yet taken
  std::size_t nextReady = 0;                    ///< index of the next line in ready
  std::string bodyCharset;     ///< declared charset of a plain body; empty: by its bytes
  bool inBody = false;         ///< the header block has been read
  std::size_t linesTaken = 0;  ///< lines taken since it was opened: the next line's number
};

/// Opens the article at dosPath for showing in the charset; false when it
/// cannot be opened.
bool openArticleView(ArticleView& view, const std::string& dosPath, TermCharset charset);
/// True when no line is left (or the file is not open).
bool articleViewAtEnd(ArticleView& view);
/// The next line as it is shown (still to be cut to the screen's width); a
/// line of the plain body cut to `kept` characters (the reply quotes it whole).
std::string nextArticleViewLine(ArticleView& view, std::size_t kept = MaxTextLine);
void closeArticleView(ArticleView& view);
