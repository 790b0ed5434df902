// Article files in wire format and as they lie.
//
// A file is taken for wire format only when its last bytes are a line that
// holds a single "." ended by CR LF (the file is ".\r\n", or ends with
// "\n.\r\n"): an article that merely holds a "." line in its body does not
// end that way. In such a file one "." is removed from every line that
// begins with "..", and the last line is not part of the article. A "." line
// before the end (which wire format does not allow) is shown as it stands.
#include "reader/article_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

/// The line that ends a file in wire format.
constexpr char EndLine[] = ".\r\n";

/// True when the open file's last bytes are the wire format's end line at
/// the start of a line.
bool endsAsWireFormat(const TextReader& file) {
  struct stat info;
  if (::fstat(file.fd, &info) != 0 || info.st_size < 3) return false;
  char last[4] = {};
  const bool whole = info.st_size == 3;
  const off_t from = info.st_size - (whole ? 3 : 4);
  const std::size_t size = whole ? 3 : 4;
  if (::pread(file.fd, last, size, from) != static_cast<ssize_t>(size)) return false;
  return whole ? std::memcmp(last, EndLine, 3) == 0
               : last[0] == '\n' && std::memcmp(last + 1, EndLine, 3) == 0;
}

}  // namespace

bool openArticleText(ArticleText& article, const std::string& dosPath) {
  article.lineAhead = false;
  article.aheadPiece.clear();
  article.midLine = false;
  if (!openText(article.file, dosPath, TextForm::Article)) return false;
  article.wireFormat = endsAsWireFormat(article.file);
  return true;
}

bool atEndOfArticle(ArticleText& article) {
  if (article.midLine) return false;
  if (!article.wireFormat) return atEndOfText(article.file);
  if (!article.lineAhead) {
    if (atEndOfText(article.file)) return true;
    article.aheadEnded = readTextPiece(article.file, article.aheadPiece, ArticlePiece);
    article.lineAhead = true;
  }
  // The end line is the file's last: a "." line with nothing after it.
  return article.aheadPiece == "." && article.aheadEnded && atEndOfText(article.file);
}

bool readArticlePiece(ArticleText& article, std::string& piece) {
  piece.clear();
  const bool lineStart = !article.midLine;
  if (lineStart && atEndOfArticle(article)) return true;
  bool ended = false;
  if (lineStart && article.lineAhead) {
    piece = std::move(article.aheadPiece);
    article.aheadPiece.clear();
    ended = article.aheadEnded;
    article.lineAhead = false;
  } else {
    ended = readTextPiece(article.file, piece, ArticlePiece);
  }
  if (lineStart && article.wireFormat && piece.compare(0, 2, "..") == 0) piece.erase(0, 1);
  article.midLine = !ended;
  return ended;
}

std::string readArticleLine(ArticleText& article, std::size_t kept) {
  std::string line;
  if (!article.midLine && atEndOfArticle(article)) return line;
  std::string piece;
  for (bool ended = false; !ended;) {
    ended = readArticlePiece(article, piece);
    if (line.size() < kept) line.append(piece, 0, kept - line.size());
  }
  return line;
}

void closeArticleText(ArticleText& article) {
  closeText(article.file);
  article.lineAhead = false;
  article.aheadPiece.clear();
  article.midLine = false;
}
