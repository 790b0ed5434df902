// An article file read line by line as the article it holds: a file that
// INN stores in wire format (CR LF line ends, a "." doubled at the start of
// a line, a last line of a single ".") reads as the article without those
// marks; every other file reads exactly as it lies on disk.
#pragma once

#include <string>

#include "platform/text_file.h"

/// An article file open for reading.
struct ArticleText {
  TextReader file;          ///< the file itself
  bool wireFormat = false;  ///< it ends in a line holding "." and CR LF
  bool lineAhead = false;   ///< aheadLine holds the next line, read already
  std::string aheadLine;    ///< the next raw line, when lineAhead
};

/// Opens an article file (see openText); false, errno set, when it cannot be.
bool openArticleText(ArticleText& article, const std::string& dosPath);
/// True when no line of the article is left.
bool atEndOfArticle(ArticleText& article);
/// The article's next line, cut to 255 characters; empty at the end.
std::string readArticleLine(ArticleText& article);
/// Closes the file; safe to repeat.
void closeArticleText(ArticleText& article);
