// Reads header values from article files.
//
// An article file is header lines, an empty line, then the body. A header
// line is a name, a colon and a value; a line that begins with a space
// continues the header above it (a tab does not). The header section ends at
// the first line that is empty or holds only spaces and tabs. A line ends at
// CR LF, at CR alone or at LF alone, so DOS-made and Linux-made spools read
// the same. Only the first 2048 bytes are examined, and at most 255
// characters of a line are kept (the rest of the line is passed over).
#include "scan/article_header.h"

#include "text/encoded_words.h"

#include <array>
#include <cstring>
#include <string_view>

#include "base/string_utils.h"
#include "platform/text_file.h"

HeaderCache headerCache;

namespace {

/// True when the line begins with name (in lower case), ignoring the case of
/// ASCII letters.
bool startsWithName(std::string_view line, std::string_view lowerName) {
  if (line.size() < lowerName.size()) return false;
  for (std::size_t i = 0; i < lowerName.size(); ++i)
    if (asciiLower(line[i]) != lowerName[i]) return false;
  return true;
}

/// True when the line is empty or holds only spaces and tabs.
bool isBlankLine(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t') return false;
  return true;
}

/// Where the cached buffer's line that begins at start ends: its first LF or
/// CR, whichever comes first (a head with no CR at all, as Linux spools keep
/// them, is searched once a line); the buffer's end when neither follows.
int16_t lineEndFrom(int16_t start) {
  const char* bytes = headerCache.buffer;
  const int16_t length = headerCache.bufferLength;
  const void* lf = std::memchr(bytes + start, '\n', static_cast<std::size_t>(length - start));
  int16_t end = lf != nullptr ? static_cast<int16_t>(static_cast<const char*>(lf) - bytes) : length;
  const void* cr = headerCache.bufferHasCr
                       ? std::memchr(bytes + start, '\r', static_cast<std::size_t>(end - start))
                       : nullptr;
  if (cr != nullptr) end = static_cast<int16_t>(static_cast<const char*>(cr) - bytes);
  return end;
}

/// The place after the line end at `end` (CR LF, CR or LF).
int16_t afterLineEnd(int16_t end) {
  const char* bytes = headerCache.buffer;
  const int16_t length = headerCache.bufferLength;
  int16_t position = end;
  if (position < length && bytes[position++] == '\r' && position < length &&
      bytes[position] == '\n')
    ++position;
  return position;
}

/// The next line of the cached buffer, seen in place (its first MaxText
/// characters); position is advanced past the line's end. The scan reads
/// every header line of every new article, so no text is built for the
/// lines that are only looked at.
std::string_view nextLineView(int16_t& position) {
  const int16_t start = position;
  // A position at or past the buffer's end (or before its start) has no line.
  if (start < 0 || start >= headerCache.bufferLength) return std::string_view();
  const int16_t end = lineEndFrom(start);
  position = afterLineEnd(end);
  const std::size_t size = static_cast<std::size_t>(end - start);
  return std::string_view(headerCache.buffer + start, size < MaxText ? size : MaxText);
}

/// Makes path's first bytes the cached ones; false, with the cache emptied,
/// when it cannot be read.
bool loadHeaderCache(const std::string& dosPath) {
  if (!headerCache.cachedPath.empty() && headerCache.cachedPath.view() == dosPath) return true;
  std::string bytes;
  int64_t fileSize = 0;
  if (!readFileBytes(dosPath, bytes, HeaderBufferSize, &fileSize)) {
    clearHeaderCache();
    return false;
  }
  cacheHeaderBytes(dosPath, bytes, fileSize);
  return true;
}

/// The text without its leading blanks (spaces and tabs), seen in place.
std::string_view afterBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i);
}

/// The value of the matched header line, with its continuation lines joined:
/// the text after the name, blanks removed at both ends; each continuation
/// line without its leading blanks after one space; cut to MaxText. The
/// lines are looked at in place and the value is built in place.
HeaderText headerValue(std::string_view line, std::string_view name, int16_t& position) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  HeaderText value;
  if (end > name.size()) value.assign(afterBlanks(line.substr(name.size(), end - name.size())));
  // A continuation line begins with a space; only such a line is read here.
  while (position < headerCache.bufferLength && headerCache.buffer[position] == ' ') {
    value.append(" ");
    value.append(afterBlanks(nextLineView(position)));
  }
  return value;
}

/// Makes the buffer's first length bytes the cached head.
void setCachedLength(std::size_t length) {
  headerCache.bufferLength = static_cast<int16_t>(length);
  headerCache.bufferHasCr = std::memchr(headerCache.buffer, '\r', length) != nullptr;
}

}  // namespace

void clearHeaderCache() {
  headerCache.cachedPath.assign("");
  setCachedLength(0);
  headerCache.fileSize = 0;
}

void cacheHeaderBytes(const std::string& key, const std::string& bytes, int64_t fileSize) {
  const std::size_t length = bytes.size() < static_cast<std::size_t>(HeaderBufferSize)
                                 ? bytes.size()
                                 : static_cast<std::size_t>(HeaderBufferSize);
  if (length > 0) std::memcpy(headerCache.buffer, bytes.data(), length);
  setCachedLength(length);
  headerCache.fileSize = fileSize;
  headerCache.cachedPath.assign(key);
}

FoundHeader findHeader(const std::string& dosPath, const std::string& givenName) {
  if (!loadHeaderCache(dosPath)) return {};
  const std::string name = lowerCase(givenName);
  int16_t position = 0;
  while (position < headerCache.bufferLength) {
    std::string_view line = nextLineView(position);
    bool startsBlank = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    if (!startsBlank && startsWithName(line, name))
      return {true, headerValue(line, name, position).str()};
    if (isBlankLine(line)) return {};
  }
  return {};
}

bool loadHeadAt(int dirFd, const char* name, std::string_view dosPath) {
  std::size_t length = 0;
  int64_t fileSize = 0;
  if (!readFileBytesAt(dirFd, name, headerCache.buffer, HeaderBufferSize, length, &fileSize)) {
    clearHeaderCache();
    return false;
  }
  setCachedLength(length);
  headerCache.fileSize = fileSize;
  headerCache.cachedPath.assign(dosPath);
  return true;
}

ScanHeaders scanHeadersOfCachedHead() {
  ScanHeaders found;
  // The six names begin with six different letters, so a line's first
  // byte tells which one it may be: 1 + its place below, 0 for none.
  static constexpr int Names = 6;
  const std::string_view names[Names] = {
      "subject:", "from:", "newsgroups:", "references:", "date:", "message-id:"};
  HeaderText* const values[Names] = {&found.subject,    &found.from, &found.newsgroups,
                                     &found.references, &found.date, &found.messageId};
  static constexpr auto nameByFirstByte = [] {
    std::array<uint8_t, 256> table{};
    const char firsts[] = {'s', 'f', 'n', 'r', 'd', 'm'};
    for (uint8_t i = 0; i < Names; ++i) {
      table[static_cast<uint8_t>(firsts[i])] = static_cast<uint8_t>(i + 1);
      table[static_cast<uint8_t>(firsts[i] - 'a' + 'A')] = static_cast<uint8_t>(i + 1);
    }
    return table;
  }();
  bool taken[Names] = {};
  // The lines are those every single findHeader meets, in its order: each
  // name takes the first line it begins, up to the first blank line. A line
  // that may begin no name still taken is only passed over.
  const char* const bytes = headerCache.buffer;
  const int16_t length = headerCache.bufferLength;
  int left = Names;
  int16_t position = 0;
  while (left > 0 && position < length) {
    const char first = bytes[position];
    const int wanted = nameByFirstByte[static_cast<uint8_t>(first)] - 1;
    if (wanted >= 0 && !taken[wanted]) {
      const std::string_view line = nextLineView(position);
      if (!startsWithName(line, names[wanted])) continue;
      int16_t after = position;
      *values[wanted] = headerValue(line, names[wanted], after);
      taken[wanted] = true;
      --left;
    } else if (first == ' ' || first == '\t') {
      if (isBlankLine(nextLineView(position))) break;
    } else if (first == '\n' || first == '\r') {
      break;  // an empty line
    } else {
      position = afterLineEnd(lineEndFrom(position));
    }
  }
  return found;
}

std::string_view addressOf(std::string_view value) {
  std::size_t open = value.find('<');
  if (open != std::string_view::npos) {
    // From after the "<" to just before the value's last character (its ">").
    if (open + 2 > value.size()) return std::string_view();
    return value.substr(open + 1, value.size() - open - 2);
  }
  std::size_t blank = value.find(' ');
  if (blank != std::string_view::npos) return value.substr(0, blank);
  return value;
}

std::string_view personalNameOf(std::string_view value) {
  std::size_t paren = value.find('(');
  if (paren != std::string_view::npos) {
    if (paren + 2 > value.size()) return std::string_view();
    return value.substr(paren + 1, value.size() - paren - 2);
  }
  std::size_t open = value.find('<');
  // The name stands before the "<", less the blank just ahead of it.
  if (open != std::string_view::npos && open >= 1) return value.substr(0, open - 1);
  return std::string_view();
}

std::string_view authorNameOf(std::string_view fromValue) {
  std::string_view name = personalNameOf(fromValue);
  return name.empty() ? addressOf(fromValue) : name;
}

ShortString<20> authorText(std::string_view fromValue) {
  ShortString<20> text;
  text.assign(authorNameOf(fromValue));
  return text;
}

std::string authorShownText(std::string_view fromValue, TermCharset charset) {
  return decodeHeaderValue(authorNameOf(fromValue), charset);
}

void referencesDepth(const std::string& dosPath, int16_t& depth) {
  depthFromReferences(findHeader(dosPath, "references:").value, depth);
}

void depthFromReferences(std::string_view references, int16_t& depth) {
  int16_t opens = 0;
  for (char c : references)
    if (c == '<') ++opens;
  if (opens > 0) depth = opens;
}
