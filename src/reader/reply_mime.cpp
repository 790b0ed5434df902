#include "reader/reply_mime.h"

#include <cstddef>

#include "text/mime_reader.h"

void scanMimeLine(MimeScan& scan, const std::string& line) {
  if (scan.inHeader && line.empty()) scan.inHeader = false;
  if (scan.inHeader) scan.headerBlock += line + "\n";
  if (isAscii(line)) return;
  scan.ascii = false;
  scan.utf8 = scan.utf8 && isValidUtf8(line);
}

std::vector<std::string> mimeHeaderLines(const MimeScan& scan, TermCharset charset) {
  if (scan.ascii || !mimeHeaderValue(scan.headerBlock, "content-type").empty()) return {};
  return {"MIME-Version: 1.0",
          "Content-Type: text/plain; charset=" + mimeCharsetName(charset, scan.utf8),
          "Content-Transfer-Encoding: 8bit"};
}

std::vector<std::string> withMimeHeaders(std::vector<std::string> lines, TermCharset charset) {
  // Line by line: a reply may quote an article of many megabytes.
  MimeScan scan;
  std::size_t headerEnd = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() && headerEnd == lines.size()) headerEnd = i;
    scanMimeLine(scan, lines[i]);
  }
  const std::vector<std::string> mime = mimeHeaderLines(scan, charset);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(headerEnd), mime.begin(), mime.end());
  return lines;
}
