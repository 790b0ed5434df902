#include "reader/reply_mime.h"

#include <cstddef>

#include "text/mime_reader.h"

std::vector<std::string> withMimeHeaders(std::vector<std::string> lines, TermCharset charset) {
  std::string text;
  std::size_t headerEnd = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() && headerEnd == lines.size()) headerEnd = i;
    text += lines[i] + "\n";
  }
  if (isAscii(text)) return lines;
  std::string headerBlock;
  for (std::size_t i = 0; i < headerEnd; ++i) headerBlock += lines[i] + "\n";
  if (!mimeHeaderValue(headerBlock, "content-type").empty()) return lines;
  const std::vector<std::string> mime = {
      "MIME-Version: 1.0", "Content-Type: text/plain; charset=" + mimeCharsetName(charset, text),
      "Content-Transfer-Encoding: 8bit"};
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(headerEnd), mime.begin(), mime.end());
  return lines;
}
