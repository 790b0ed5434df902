#include "terminal/content_filter.h"

#include <algorithm>

namespace {

bool isC0OrDel(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

/// The six C1 bytes that open a control string or a sequence.
bool opensControl(unsigned char byte) {
  return byte == 0x90 || byte == 0x98 || byte == 0x9B || byte == 0x9D || byte == 0x9E ||
         byte == 0x9F;
}

/// The ASCII letter for a cp437 glyph whose byte is one of the six.
char cp437Letter(unsigned char byte) {
  switch (byte) {
    case 0x90:
      return 'E';
    case 0x98:
      return 'y';
    case 0x9B:
      return 'c';
    case 0x9D:
      return 'Y';
    case 0x9E:
      return 'P';
    default:
      return 'f';
  }
}

/// True when the single-byte charset's byte must not reach the terminal.
bool singleByteControl(unsigned char byte, TermCharset terminal) {
  if (isC0OrDel(byte)) return true;
  if (terminal == TermCharset::Latin1) return byte >= 0x80 && byte <= 0x9F;
  return opensControl(byte);
}

/// The bytes of the UTF-8 character at the start of text (1 for a byte
/// that starts none) and whether it may be shown: not a control (C0, DEL,
/// C1) and well-formed.
int nextUtf8Character(std::string_view text, bool& shown) {
  int length = utf8SequenceLength(text);
  shown = length > 0;
  if (length == 1 && isC0OrDel(static_cast<unsigned char>(text[0]))) shown = false;
  if (length == 2 && static_cast<unsigned char>(text[0]) == 0xC2 &&
      static_cast<unsigned char>(text[1]) <= 0x9F) {
    shown = false;
  }
  return length > 0 ? length : 1;
}

}  // namespace

std::string contentSafeText(std::string_view text, TermCharset terminal) {
  // Printable ASCII is itself in every terminal charset: nearly every row's
  // subject and author, taken in one copy.
  const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
  if (std::all_of(text.begin(), text.end(), printable)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  if (terminal == TermCharset::Utf8) {
    while (!text.empty()) {
      bool shown = false;
      int length = nextUtf8Character(text, shown);
      if (shown) {
        out.append(text.data(), static_cast<size_t>(length));
      } else {
        out += standInOf(terminal);
      }
      text.remove_prefix(static_cast<size_t>(length));
    }
    return out;
  }
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (!singleByteControl(byte, terminal)) {
      out += c;
    } else if (terminal == TermCharset::Cp437 && !isC0OrDel(byte)) {
      out += cp437Letter(byte);
    } else {
      out += standInOf(terminal);
    }
  }
  return out;
}

bool holdsControlBytes(std::string_view text, TermCharset terminal) {
  if (terminal == TermCharset::Utf8) {
    while (!text.empty()) {
      bool shown = false;
      int length = nextUtf8Character(text, shown);
      if (!shown) return true;
      text.remove_prefix(static_cast<size_t>(length));
    }
    return false;
  }
  for (char c : text) {
    if (singleByteControl(static_cast<unsigned char>(c), terminal)) return true;
  }
  return false;
}
