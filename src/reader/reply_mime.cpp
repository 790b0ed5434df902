#include "reader/reply_mime.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "base/string_utils.h"
#include "reader/mail_headers.h"
#include "text/encoded_words.h"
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

namespace {

bool isEightBit(std::string_view text) { return !isAscii(text); }

/// The charset label of 8-bit header text.
std::string headerCharset(std::string_view text, TermCharset charset) {
  if (isValidUtf8(text)) return "UTF-8";
  return mimeCharsetName(charset == TermCharset::Utf8 ? TermCharset::EightBit : charset, false);
}

/// text[begin, end) with the blank-separated words from the first that holds
/// a byte above 127 to the last made into encoded words.
std::string encodedSpan(const std::string& text, std::size_t begin, std::size_t end,
                        TermCharset charset) {
  std::size_t first = std::string::npos, last = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (!isEightBit(std::string_view(&text[i], 1))) continue;
    if (first == std::string::npos) first = i;
    last = i;
  }
  if (first == std::string::npos) return text.substr(begin, end - begin);
  while (first > begin && text[first - 1] != ' ' && text[first - 1] != '\t') --first;
  while (last + 1 < end && text[last + 1] != ' ' && text[last + 1] != '\t') ++last;
  const std::string_view span(&text[first], last + 1 - first);
  const std::string name = headerCharset(span, charset);
  std::string words;
  for (const std::string& word : encodeWords(span, name, name == "UTF-8"))
    words += (words.empty() ? "" : " ") + word;
  return text.substr(begin, first - begin) + words + text.substr(last + 1, end - last - 1);
}

/// True for the headers whose value is an address with a comment or name.
bool isAddressHeader(std::string_view name) {
  for (std::string_view header : {"to", "cc", "from", "reply-to"})
    if (equalsIgnoringCase(name, header)) return true;
  return false;
}

/// The line cut into lines of at most FoldWidth at its blanks, each further
/// one starting with its blank; a word longer than a line stays whole.
std::vector<std::string> folded(const std::string& line) {
  std::vector<std::string> lines;
  std::string rest = line;
  while (rest.size() > FoldWidth) {
    std::size_t blank = rest.rfind(' ', FoldWidth);
    if (blank == std::string::npos || blank == 0 || rest.find_first_not_of(' ') >= blank)
      blank = rest.find(' ', FoldWidth);
    if (blank == std::string::npos) break;
    lines.push_back(rest.substr(0, blank));
    rest = rest.substr(blank);
  }
  lines.push_back(rest);
  return lines;
}

}  // namespace

std::vector<std::string> headerLinesToSend(const std::string& line, TermCharset charset) {
  const std::size_t colon = line.find(':');
  const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
  if (continuation || colon == std::string::npos) {
    if (!isEightBit(line)) return {line};
    return folded(encodedSpan(line, 0, line.size(), charset));
  }
  const std::string_view name(line.data(), colon);
  std::string out = line;
  const std::size_t valueStart = out.find_first_not_of(' ', colon + 1);
  if (equalsIgnoringCase(name, "to") && valueStart != std::string::npos) {
    const std::size_t addressEnd = std::min(out.find(' ', valueStart), out.size());
    out = out.substr(0, valueStart) +
          internetAddress(out.substr(valueStart, addressEnd - valueStart)) + out.substr(addressEnd);
  }
  if (!isEightBit(out)) return out == line ? std::vector<std::string>{line} : folded(out);
  if (!isAddressHeader(name))
    return folded(out.substr(0, colon + 1) + encodedSpan(out, colon + 1, out.size(), charset));
  // An address with a comment, "a@b (Name)", or a name, "Name <a@b>".
  const std::size_t open = out.find('(');
  const std::size_t close = out.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open)
    return folded(out.substr(0, open + 1) + encodedSpan(out, open + 1, close, charset) +
                  out.substr(close));
  const std::size_t angle = out.find('<');
  if (angle != std::string::npos)
    return folded(out.substr(0, colon + 1) + encodedSpan(out, colon + 1, angle, charset) +
                  out.substr(angle));
  return {out};
}
