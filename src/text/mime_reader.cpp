// The MIME headers read: Content-Type (type/subtype, charset, boundary,
// name), Content-Transfer-Encoding (quoted-printable, base64; anything else
// is taken as it is) and Content-Disposition's filename. They are read with
// or without MIME-Version, as 1990s posting programs wrote them. A part's
// body runs from its header block to the next line "--boundary" (blanks may
// follow); "--boundary--" ends the multipart. Parts nested in a multipart
// part are listed in order, numbered as a flat sequence.
#include "text/mime_reader.h"

#include <cstdio>

#include "base/string_utils.h"
#include "text/transfer_decoding.h"

namespace {

/// Multipart parts nested deeper than this are listed, not opened.
constexpr int MaxMultipartDepth = 8;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

/// The next line of text (without its "\n" or "\r\n"); text advances past it.
std::string_view takeLine(std::string_view& text) {
  size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

/// The text's lines, without their ends; a final line end adds no line.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) lines.emplace_back(takeLine(text));
  return lines;
}

/// One part of a multipart body, and its place in the list.
struct MimePart {
  std::string_view headers;  ///< the part's header block
  std::string_view body;     ///< the part's body, still encoded
};

/// The parts of a multipart body between its boundary lines.
std::vector<MimePart> partsOf(std::string_view body, std::string_view boundary) {
  std::vector<MimePart> parts;
  std::string open = "--" + std::string(boundary);
  const char* partStart = nullptr;
  auto closePart = [&](const char* end) {
    if (partStart == nullptr) return;
    // The line end before a boundary line belongs to the boundary.
    std::string_view text(partStart, static_cast<size_t>(end - partStart));
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    MimePart part;
    splitArticle(text, part.headers, part.body);
    parts.push_back(part);
  };
  std::string_view rest = body;
  while (!rest.empty()) {
    const char* lineStart = rest.data();
    std::string_view line = trimmed(takeLine(rest));
    if (line.size() < open.size() || line.compare(0, open.size(), open) != 0) continue;
    std::string_view after = line.substr(open.size());
    if (after == "--") {
      closePart(lineStart);
      return parts;
    }
    if (!after.empty()) continue;
    closePart(lineStart);
    partStart = rest.data();
  }
  // No closing line: the last part runs to the end.
  closePart(rest.data());
  return parts;
}

/// The Content-Transfer-Encoding of a header block, in lower case.
std::string transferEncodingOf(std::string_view headers) {
  return lowerCase(trimmed(mimeHeaderValue(headers, "content-transfer-encoding")));
}

/// The part's body with its transfer encoding undone.
std::string decodedBody(std::string_view headers, std::string_view body) {
  std::string encoding = transferEncodingOf(headers);
  if (encoding == "quoted-printable") return decodeQuotedPrintable(body);
  if (encoding == "base64") return decodeBase64(body);
  return std::string(body);
}

bool isIdentityEncoding(std::string_view headers) {
  std::string encoding = transferEncodingOf(headers);
  return encoding != "quoted-printable" && encoding != "base64";
}

/// "812 bytes" or "34 KB".
std::string sizeText(size_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%zu bytes", bytes);
  } else {
    std::snprintf(text, sizeof text, "%zu KB", (bytes + 512) / 1024);
  }
  return text;
}

/// The part's line: `[part 2: image/png "photo.png", 34 KB]`.
std::string partLine(int number, const ContentType& type, std::string_view headers,
                     size_t decodedSize, TermCharset terminal) {
  std::string name = mimeParameter(mimeHeaderValue(headers, "content-disposition"), "filename");
  if (name.empty()) name = type.name;
  std::string line = "[part " + std::to_string(number) + ": " + type.type + "/" + type.subtype;
  if (!name.empty()) line += " \"" + convertForTerminal(name, "", terminal) + "\"";
  return line + ", " + sizeText(decodedSize) + "]";
}

/// Walks a multipart body: its first text/plain part's lines go to out when
/// none has been shown yet, every other part gives one line.
struct PartWalk {
  TermCharset terminal;            ///< the charset lines are shown in
  std::vector<std::string> lines;  ///< the lines so far
  int partNumber = 0;              ///< parts met so far
  bool textShown = false;          ///< a text/plain part has been shown
};

void walkParts(PartWalk& walk, std::string_view body, std::string_view boundary, int depth) {
  for (const MimePart& part : partsOf(body, boundary)) {
    ContentType type = parseContentType(mimeHeaderValue(part.headers, "content-type"));
    if (type.type == "multipart" && !type.boundary.empty() && depth < MaxMultipartDepth) {
      walkParts(walk, part.body, type.boundary, depth + 1);
      continue;
    }
    ++walk.partNumber;
    std::string decoded = decodedBody(part.headers, part.body);
    if (!walk.textShown && type.type == "text" && type.subtype == "plain") {
      walk.textShown = true;
      std::string charset = textCharsetOf(type.charset, decoded);
      for (std::string& line : linesOf(convertForTerminal(decoded, charset, walk.terminal))) {
        walk.lines.push_back(std::move(line));
      }
    } else {
      walk.lines.push_back(
          partLine(walk.partNumber, type, part.headers, decoded.size(), walk.terminal));
    }
  }
}

}  // namespace

std::string mimeHeaderValue(std::string_view headerBlock, std::string_view name) {
  std::string value;
  bool inHeader = false;
  while (!headerBlock.empty()) {
    std::string_view line = takeLine(headerBlock);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (inHeader) value += " " + std::string(trimmed(line));
      continue;
    }
    if (inHeader) return value;
    size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        equalsIgnoringCase(trimmed(line.substr(0, colon)), name)) {
      inHeader = true;
      value = std::string(trimmed(line.substr(colon + 1)));
    }
  }
  return value;
}

std::string mimeParameter(std::string_view value, std::string_view name) {
  size_t position = value.find(';');
  while (position != std::string_view::npos) {
    std::string_view rest = value.substr(position + 1);
    size_t equals = rest.find('=');
    size_t next = rest.find(';');
    if (equals == std::string_view::npos) return "";
    if (next != std::string_view::npos && next < equals) {
      position += 1 + next;
      continue;
    }
    std::string_view key = trimmed(rest.substr(0, equals));
    std::string_view text = trimmed(rest.substr(equals + 1));
    std::string parameter;
    size_t length = 0;  // bytes of text the value takes
    if (!text.empty() && text[0] == '"') {
      size_t i = 1;
      for (; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        parameter += text[i];
      }
      length = i + 1;
    } else {
      length = text.find_first_of("; \t");
      parameter = std::string(text.substr(0, length));
    }
    if (equalsIgnoringCase(key, name)) return parameter;
    size_t consumed =
        static_cast<size_t>(text.data() - value.data()) + std::min(length, text.size());
    position = value.find(';', consumed);
  }
  return "";
}

ContentType parseContentType(std::string_view value) {
  ContentType type;
  std::string_view media = trimmed(value.substr(0, value.find(';')));
  const size_t slash = media.find('/');
  if (slash == std::string_view::npos) return type;
  // Each half is judged after its own trimming: a half of blanks and
  // carriage returns alone is no half.
  const std::string_view major = trimmed(media.substr(0, slash));
  const std::string_view minor = trimmed(media.substr(slash + 1));
  if (major.empty() || minor.empty()) return type;
  type.type = lowerCase(major);
  type.subtype = lowerCase(minor);
  type.charset = mimeParameter(value, "charset");
  type.boundary = mimeParameter(value, "boundary");
  type.name = mimeParameter(value, "name");
  return type;
}

bool needsBodyDecoding(std::string_view headerBlock) {
  ContentType type = parseContentType(mimeHeaderValue(headerBlock, "content-type"));
  return (type.type == "multipart" && !type.boundary.empty()) || !isIdentityEncoding(headerBlock);
}

void splitArticle(std::string_view article, std::string_view& headerBlock, std::string_view& body) {
  std::string_view rest = article;
  while (!rest.empty()) {
    const char* lineStart = rest.data();
    if (takeLine(rest).empty()) {
      headerBlock = article.substr(0, static_cast<size_t>(lineStart - article.data()));
      body = rest;
      return;
    }
  }
  headerBlock = article;
  body = article.substr(article.size());
}

std::vector<std::string> bodyDisplayLines(std::string_view article, TermCharset terminal) {
  std::string_view headers, body;
  splitArticle(article, headers, body);
  ContentType type = parseContentType(mimeHeaderValue(headers, "content-type"));
  if (type.type == "multipart" && !type.boundary.empty()) {
    PartWalk walk{terminal, {}, 0, false};
    walkParts(walk, body, type.boundary, 1);
    return walk.lines;
  }
  // One part: text (or anything sent as it is) is shown; an encoded
  // non-text body is one part line.
  std::string decoded = decodedBody(headers, body);
  if (type.type != "text" && !isIdentityEncoding(headers)) {
    return {partLine(1, type, headers, decoded.size(), terminal)};
  }
  std::string charset = textCharsetOf(type.charset, decoded);
  return linesOf(convertForTerminal(decoded, charset, terminal));
}
