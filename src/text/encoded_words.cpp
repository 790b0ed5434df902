// An encoded word is "=?" charset "?" encoding "?" encoded-text "?=", the
// charset perhaps followed by "*" and a language (RFC 2231), the encoding
// "B" (base64) or "Q" (quoted-printable, "_" for a space), the encoded text
// free of blanks and "?". Words are found wherever they stand, as readers
// do, not only between blanks. Adjacent words in one charset are decoded
// together before conversion, since a posting program may split one
// multi-byte character over two words.
#include "text/encoded_words.h"

#include <vector>

#include "text/transfer_decoding.h"

namespace {

/// One piece of a header value.
struct Piece {
  bool encoded = false;  ///< an encoded word (bytes are its decoded bytes)
  std::string charset;   ///< an encoded word's charset
  std::string bytes;     ///< the text: decoded bytes, or raw text
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// Reads an encoded word at text[start] (at its "=?"); on success sets its
/// length and fills the piece.
bool readEncodedWord(std::string_view text, size_t start, size_t& length, Piece& piece) {
  size_t charsetEnd = text.find('?', start + 2);
  if (charsetEnd == std::string_view::npos || charsetEnd == start + 2) return false;
  if (charsetEnd + 2 >= text.size() || text[charsetEnd + 2] != '?') return false;
  char encoding = text[charsetEnd + 1];
  if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q') return false;
  size_t dataStart = charsetEnd + 3;
  size_t dataEnd = text.find("?=", dataStart);
  if (dataEnd == std::string_view::npos) return false;
  std::string_view charset = text.substr(start + 2, charsetEnd - start - 2);
  std::string_view data = text.substr(dataStart, dataEnd - dataStart);
  for (char c : charset) {
    if (isBlank(c) || c == '=') return false;
  }
  for (char c : data) {
    if (isBlank(c)) return false;
  }
  charset = charset.substr(0, charset.find('*'));
  if (!charsetKnown(charset)) return false;
  piece.encoded = true;
  piece.charset = std::string(charset);
  piece.bytes = (encoding == 'B' || encoding == 'b') ? decodeBase64(data) : decodeQEncoding(data);
  length = dataEnd + 2 - start;
  return true;
}

/// The value cut into raw texts and encoded words, blanks between two
/// encoded words dropped and adjacent words of one charset joined.
std::vector<Piece> piecesOf(std::string_view raw) {
  std::vector<Piece> pieces;
  std::string pending;  // raw text since the last encoded word
  size_t i = 0;
  while (i < raw.size()) {
    Piece word;
    size_t length = 0;
    if (raw[i] == '=' && i + 1 < raw.size() && raw[i + 1] == '?' &&
        readEncodedWord(raw, i, length, word)) {
      bool follows = !pieces.empty() && pieces.back().encoded;
      bool onlyBlanks = pending.find_first_not_of(" \t\r\n") == std::string::npos;
      if (!(follows && onlyBlanks) && !pending.empty()) pieces.push_back({false, "", pending});
      pending.clear();
      if (follows && onlyBlanks && pieces.back().charset == word.charset) {
        pieces.back().bytes += word.bytes;
      } else {
        pieces.push_back(word);
      }
      i += length;
    } else {
      pending += raw[i];
      ++i;
    }
  }
  if (!pending.empty()) pieces.push_back({false, "", pending});
  return pieces;
}

}  // namespace

std::string decodeHeaderValue(std::string_view raw, TermCharset terminal) {
  if (raw.find("=?") == std::string_view::npos) return convertForTerminal(raw, "", terminal);
  // The raw pieces share one charset, found from all of them together.
  std::string rawText;
  std::vector<Piece> pieces = piecesOf(raw);
  for (const Piece& piece : pieces) {
    if (!piece.encoded) rawText += piece.bytes;
  }
  std::string rawCharset = textCharsetOf("", rawText);
  std::string out;
  for (const Piece& piece : pieces) {
    std::string charset = piece.encoded ? textCharsetOf(piece.charset, piece.bytes) : rawCharset;
    out += convertForTerminal(piece.bytes, charset, terminal);
  }
  return out;
}

namespace {

/// True for the bytes a "Q" word may hold as they are in every context.
bool standsAsItIs(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
         c == '*' || c == '+' || c == '-' || c == '/';
}

/// The bytes of the character starting at text[at]: one, or a whole UTF-8
/// sequence when utf8 is set (a broken one counts byte by byte).
std::size_t characterLength(std::string_view text, std::size_t at, bool utf8) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (!utf8 || lead < 0xC0) return 1;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return at + length <= text.size() ? length : 1;
}

}  // namespace

std::vector<std::string> encodeWords(std::string_view text, std::string_view charset, bool utf8) {
  constexpr char Hex[] = "0123456789ABCDEF";
  const std::string opening = "=?" + std::string(charset) + "?Q?";
  std::vector<std::string> words;
  std::string word;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = characterLength(text, at, utf8);
    std::string encoded;
    for (std::size_t i = at; i < at + length; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == ' ') {
        encoded += '_';
      } else if (standsAsItIs(c)) {
        encoded += static_cast<char>(c);
      } else {
        encoded += '=';
        encoded += Hex[c >> 4];
        encoded += Hex[c & 15];
      }
    }
    if (!word.empty() && opening.size() + word.size() + encoded.size() + 2 > MaxEncodedWord) {
      words.push_back(opening + word + "?=");
      word.clear();
    }
    word += encoded;
    at += length;
  }
  if (!word.empty()) words.push_back(opening + word + "?=");
  return words;
}
