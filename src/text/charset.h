// Charsets: the caller's terminal charset, the charset an article's text is
// in, and the conversion of text from the one to the other with iconv. What
// the terminal charset cannot show becomes one stand-in character (or
// iconv's transliteration, where it has one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The charsets a caller's terminal can be set to.
enum class TermCharset : uint8_t {
  Utf8,      ///< UTF-8
  Cp437,     ///< the IBM PC's code page 437
  Latin1,    ///< ISO 8859-1
  EightBit,  ///< bytes above 127 sent as they are: the caller's own glyphs
};

/// Reads a charset setting ("utf-8", "cp437", "latin-1", "8bit", any case);
/// false for any other text, `charset` then unchanged.
bool parseTermCharset(std::string_view name, TermCharset& charset);
/// The setting's name as parseTermCharset reads it ("utf-8", ...).
const char* termCharsetName(TermCharset charset);
/// The stand-in for a character the terminal cannot show or must not get:
/// U+FFFD on a UTF-8 terminal, "?" on any other.
std::string_view standInOf(TermCharset charset);

/// True when every byte is below 128.
bool isAscii(std::string_view text);
/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
/// or code points above U+10FFFF).
bool isValidUtf8(std::string_view text);
/// The length of the well-formed UTF-8 sequence at the start of text; 0 when
/// there is none (an invalid or cut sequence, or an empty text).
int utf8SequenceLength(std::string_view text);

/// The iconv name of the charset a text is in: `declared` (a MIME charset
/// parameter) when iconv knows it and it is not plain ASCII; otherwise
/// "UTF-8" when the bytes are valid UTF-8 and "WINDOWS-1252" when not
/// (ASCII text gives "US-ASCII").
std::string textCharsetOf(std::string_view declared, std::string_view text);
/// True when iconv can convert from the charset to UTF-8.
bool charsetKnown(std::string_view charset);

/// The MIME charset name of text written on a terminal of the charset:
/// "UTF-8", "IBM437", "ISO-8859-1"; for 8bit "UTF-8" when the text is valid
/// UTF-8 (textIsUtf8), else "windows-1252".
std::string mimeCharsetName(TermCharset terminal, bool textIsUtf8);

/// The text, in `charset` (empty: found by textCharsetOf), converted to the
/// terminal charset. Nothing is converted for 8bit, nor when the two agree;
/// an input byte that does not belong to the charset and a character the
/// terminal charset cannot show each become one stand-in.
std::string convertForTerminal(std::string_view text, std::string_view charset,
                               TermCharset terminal);
