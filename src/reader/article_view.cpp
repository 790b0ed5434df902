#include "reader/article_view.h"

#include "base/string_utils.h"
#include "text/encoded_words.h"
#include "text/mime_reader.h"

namespace {

/// Reads the header block into ready (decoded) and prepares the body.
void readHeaders(ArticleView& view) {
  std::string headerBlock;
  while (!atEndOfArticle(view.file)) {
    std::string line = readArticleLine(view.file);
    if (line.empty()) {
      view.ready.push_back("");
      break;
    }
    headerBlock += line + "\n";
    view.ready.push_back(decodeHeaderValue(line, view.charset));
  }
  view.inBody = true;
  if (!needsBodyDecoding(headerBlock)) {
    view.bodyCharset = parseContentType(mimeHeaderValue(headerBlock, "content-type")).charset;
    return;
  }
  std::string body;
  while (!atEndOfArticle(view.file) && body.size() < MimeBodyLimit)
    body += readArticleLine(view.file) + "\n";
  for (std::string& line : bodyDisplayLines(headerBlock + "\n" + body, view.charset)) {
    view.ready.push_back(std::move(line));
  }
}

}  // namespace

bool openArticleView(ArticleView& view, const std::string& dosPath, TermCharset charset) {
  closeArticleView(view);
  view.charset = charset;
  view.open = openArticleText(view.file, dosPath);
  return view.open;
}

bool articleViewAtEnd(ArticleView& view) {
  if (!view.open) return true;
  if (view.nextReady < view.ready.size()) return false;
  if (!view.inBody) {
    readHeaders(view);
    if (view.nextReady < view.ready.size()) return false;
  }
  return atEndOfArticle(view.file);
}

std::string nextArticleViewLine(ArticleView& view, std::size_t kept) {
  if (articleViewAtEnd(view)) return "";
  ++view.linesTaken;
  if (view.nextReady < view.ready.size()) return std::move(view.ready[view.nextReady++]);
  std::string line = readArticleLine(view.file, kept);
  return convertForTerminal(line, textCharsetOf(view.bodyCharset, line), view.charset);
}

void closeArticleView(ArticleView& view) {
  if (view.open) closeArticleText(view.file);
  view.open = false;
  view.ready.clear();
  view.nextReady = 0;
  view.bodyCharset.clear();
  view.inBody = false;
  view.linesTaken = 0;
}
