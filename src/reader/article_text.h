// An article file read line by line as the article it holds: a file that
// INN stores in wire format (CR LF line ends, a "." doubled at the start of
// a line, a last line of a single ".") reads as the article without those
// marks; every other file reads exactly as it lies on disk. Articles are
// news, not the program's own files: a Ctrl-Z in one is text, and a line of
// any length can be read in pieces.
#pragma once

#include <string>

#include "platform/text_file.h"

/// Bytes of a line read at a time.
inline constexpr std::size_t ArticlePiece = 8192;

/// An article file open for reading.
struct ArticleText {
  TextReader file;          ///< the file itself
  bool wireFormat = false;  ///< it ends in a line holding "." and CR LF
  bool lineAhead = false;   ///< aheadPiece holds the start of the next line, read already
  std::string aheadPiece;   ///< the next line's first raw piece, when lineAhead
  bool aheadEnded = false;  ///< aheadPiece is the whole of its line
  bool midLine = false;     ///< part of the current line is read, the rest not yet
};

/// Opens an article file (see openText); false, errno set, when it cannot be.
bool openArticleText(ArticleText& article, const std::string& dosPath);
/// True when no line of the article is left.
bool atEndOfArticle(ArticleText& article);
/// The article's next line (or the rest of one read in part), cut to `kept`
/// characters (the rest is passed over); empty at the end.
std::string readArticleLine(ArticleText& article, std::size_t kept = MaxTextLine);
/// The next piece of the article's current line, at most ArticlePiece bytes:
/// true when it ends the line, false when more of it follows.
bool readArticlePiece(ArticleText& article, std::string& piece);
/// Closes the file; safe to repeat.
void closeArticleText(ArticleText& article);
