#include "reader/reply_mime.h"

#include <cstddef>

#include "text/mime_reader.h"

std::vector<std::string> withMimeHeaders(std::vector<std::string> lines, TermCharset charset) {
  // Line by line: a reply may quote an article of many megabytes.
  std::size_t headerEnd = lines.size();
  bool ascii = true, utf8 = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() && headerEnd == lines.size()) headerEnd = i;
    if (isAscii(lines[i])) continue;
    ascii = false;
    utf8 = utf8 && isValidUtf8(lines[i]);
  }
  if (ascii) return lines;
  std::string headerBlock;
  for (std::size_t i = 0; i < headerEnd; ++i) headerBlock += lines[i] + "\n";
  if (!mimeHeaderValue(headerBlock, "content-type").empty()) return lines;
  const std::vector<std::string> mime = {
      "MIME-Version: 1.0", "Content-Type: text/plain; charset=" + mimeCharsetName(charset, utf8),
      "Content-Transfer-Encoding: 8bit"};
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(headerEnd), mime.begin(), mime.end());
  return lines;
}
