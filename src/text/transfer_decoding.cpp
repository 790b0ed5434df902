#include "text/transfer_decoding.h"

#include "base/string_utils.h"

namespace {

/// The value of a base64 character, -1 for any other byte.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

/// Appends the byte of "=XX" at text[i] (i at the "=") and returns true, or
/// returns false when no two hexadecimal digits follow.
bool appendHexEscape(std::string_view text, size_t i, std::string& out) {
  if (i + 2 >= text.size()) return false;
  int high = hexDigitValue(text[i + 1]);
  int low = hexDigitValue(text[i + 2]);
  if (high < 0 || low < 0) return false;
  out += static_cast<char>(high * 16 + low);
  return true;
}

/// One line of a quoted-printable body (its end removed) decoded onto out;
/// true when it ends in a soft line break.
bool decodeQuotedPrintableLine(std::string_view line, std::string& out) {
  // Blanks at a line's end were added in transport and are not the text's.
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  bool soft = !line.empty() && line.back() == '=';
  if (soft) line.remove_suffix(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '=' && appendHexEscape(line, i, out)) {
      i += 2;
    } else {
      out += line[i];
    }
  }
  return soft;
}

}  // namespace

std::string decodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    bool hasEnd = end != std::string_view::npos;
    text.remove_prefix(hasEnd ? end + 1 : text.size());
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!decodeQuotedPrintableLine(line, out) && hasEnd) out += '\n';
  }
  return out;
}

std::string decodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  unsigned int bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    int value = base64Value(c);
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<unsigned int>(value);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // A cut group: 2 characters hold one byte, 3 hold two.
  if (count == 2) {
    out += static_cast<char>((bits >> 4) & 0xFF);
  } else if (count == 3) {
    out += static_cast<char>((bits >> 10) & 0xFF);
    out += static_cast<char>((bits >> 2) & 0xFF);
  }
  return out;
}

std::string decodeQEncoding(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      out += ' ';
    } else if (text[i] == '=' && appendHexEscape(text, i, out)) {
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}
