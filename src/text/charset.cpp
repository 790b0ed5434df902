// Conversions go through glibc's iconv with "//TRANSLIT", which in the C
// locale gives "?" for a character it has no transliteration for; one
// conversion descriptor is opened per pair of charsets and kept.
#include "text/charset.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "base/string_utils.h"

namespace {

/// One opened conversion.
struct Conversion {
  std::string from;    ///< source charset, as asked for
  TermCharset to;      ///< target terminal charset
  iconv_t descriptor;  ///< (iconv_t)-1 when iconv cannot convert this pair
};

/// The conversions opened so far; a session meets a handful of charsets.
struct ConversionCache {
  std::vector<Conversion> conversions;  ///< the pairs asked for last, in order of first use
  ~ConversionCache() {
    for (Conversion& conversion : conversions) {
      if (conversion.descriptor != reinterpret_cast<iconv_t>(-1))
        iconv_close(conversion.descriptor);
    }
  }
};

ConversionCache conversionCache;

/// Conversions kept open at most.
constexpr size_t MaxConversions = 16;

constexpr std::string_view Utf8StandIn = "\xEF\xBF\xBD";

/// The charset name folded for comparison: lower case, without "-" and "_".
std::string foldedName(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c != '-' && c != '_' && c != ' ') folded += c;
  }
  return lowerCase(folded);
}

bool isOneOf(const std::string& folded, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (folded == name) return true;
  }
  return false;
}

bool isAsciiName(const std::string& folded) {
  return isOneOf(folded, {"usascii", "ascii", "ansix3.41968", "iso646us", "us", "646"});
}

/// True when a text in the charset is the same text read as the terminal's.
bool agrees(std::string_view charset, TermCharset terminal) {
  std::string folded = foldedName(charset);
  switch (terminal) {
    case TermCharset::Utf8:
      return isOneOf(folded, {"utf8"});
    case TermCharset::Latin1:
      return isOneOf(folded, {"iso88591", "latin1", "l1", "iso885911987"});
    case TermCharset::Cp437:
      return isOneOf(folded, {"cp437", "ibm437", "437"});
    case TermCharset::EightBit:
      return true;
  }
  return false;
}

/// True for charsets in which ASCII bytes are not ASCII text (or not only).
bool asciiIsNotItself(std::string_view charset) {
  std::string folded = foldedName(charset);
  for (std::string_view prefix : {"utf7", "utf16", "utf32", "ucs", "iso2022", "hz", "csiso2022"}) {
    if (folded.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

const char* iconvTargetOf(TermCharset terminal) {
  switch (terminal) {
    case TermCharset::Utf8:
      return "UTF-8";
    case TermCharset::Cp437:
      return "IBM437//TRANSLIT";
    case TermCharset::Latin1:
      return "ISO-8859-1//TRANSLIT";
    case TermCharset::EightBit:
      break;
  }
  return "UTF-8";
}

iconv_t conversionFor(std::string_view from, TermCharset to) {
  for (const Conversion& conversion : conversionCache.conversions) {
    if (conversion.to == to && conversion.from == from) return conversion.descriptor;
  }
  // Charset names come from articles: the cache is bounded, the oldest
  // conversion closed to make room.
  std::vector<Conversion>& conversions = conversionCache.conversions;
  if (conversions.size() >= MaxConversions) {
    if (conversions.front().descriptor != reinterpret_cast<iconv_t>(-1)) {
      iconv_close(conversions.front().descriptor);
    }
    conversions.erase(conversions.begin());
  }
  iconv_t descriptor = iconv_open(iconvTargetOf(to), std::string(from).c_str());
  conversions.push_back({std::string(from), to, descriptor});
  return descriptor;
}

/// Bytes of input one stand-in replaces after a conversion error: a whole
/// well-formed UTF-8 character in a UTF-8 text, else one byte.
size_t skipLength(std::string_view rest, bool fromUtf8) {
  if (fromUtf8) {
    int length = utf8SequenceLength(rest);
    if (length > 0) return static_cast<size_t>(length);
  }
  return 1;
}

std::string convertWith(iconv_t descriptor, std::string_view text, bool fromUtf8,
                        TermCharset terminal) {
  std::string out;
  out.reserve(text.size() + text.size() / 2 + 8);
  char buffer[1024];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  while (true) {
    char* outPointer = buffer;
    size_t outLeft = sizeof buffer;
    size_t result = inLeft == 0 ? iconv(descriptor, nullptr, nullptr, &outPointer, &outLeft)
                                : iconv(descriptor, &in, &inLeft, &outPointer, &outLeft);
    int error = errno;
    out.append(buffer, static_cast<size_t>(outPointer - buffer));
    if (result != static_cast<size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    if (error == E2BIG) continue;
    // An invalid or cut sequence: one stand-in, and on after it.
    out += standInOf(terminal);
    if (error != EILSEQ) break;
    size_t skip = skipLength(std::string_view(in, inLeft), fromUtf8);
    in += skip;
    inLeft -= skip;
  }
  return out;
}

}  // namespace

bool parseTermCharset(std::string_view name, TermCharset& charset) {
  std::string folded = foldedName(name);
  if (folded == "utf8") {
    charset = TermCharset::Utf8;
  } else if (folded == "cp437") {
    charset = TermCharset::Cp437;
  } else if (folded == "latin1") {
    charset = TermCharset::Latin1;
  } else if (folded == "8bit") {
    charset = TermCharset::EightBit;
  } else {
    return false;
  }
  return true;
}

const char* termCharsetName(TermCharset charset) {
  switch (charset) {
    case TermCharset::Utf8:
      return "utf-8";
    case TermCharset::Cp437:
      return "cp437";
    case TermCharset::Latin1:
      return "latin-1";
    case TermCharset::EightBit:
      return "8bit";
  }
  return "8bit";
}

std::string_view standInOf(TermCharset charset) {
  return charset == TermCharset::Utf8 ? Utf8StandIn : std::string_view("?");
}

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

int utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < static_cast<size_t>(length)) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (int i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    int length = utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(static_cast<size_t>(length));
  }
  return true;
}

std::string mimeCharsetName(TermCharset terminal, bool textIsUtf8) {
  switch (terminal) {
    case TermCharset::Utf8:
      return "UTF-8";
    case TermCharset::Cp437:
      return "IBM437";
    case TermCharset::Latin1:
      return "ISO-8859-1";
    case TermCharset::EightBit:
      break;
  }
  return textIsUtf8 ? "UTF-8" : "windows-1252";
}

bool charsetKnown(std::string_view charset) {
  return !charset.empty() &&
         conversionFor(charset, TermCharset::Utf8) != reinterpret_cast<iconv_t>(-1);
}

std::string textCharsetOf(std::string_view declared, std::string_view text) {
  // A declared charset is believed, except "us-ascii" on 8-bit text (which
  // many posting programs write whatever the text holds) and one iconv
  // does not know: those are found from the bytes as if none were given.
  if (!declared.empty() && !isAsciiName(foldedName(declared)) && charsetKnown(declared)) {
    return std::string(declared);
  }
  if (isAscii(text)) return "US-ASCII";
  return isValidUtf8(text) ? "UTF-8" : "WINDOWS-1252";
}

std::string convertForTerminal(std::string_view text, std::string_view charset,
                               TermCharset terminal) {
  if (terminal == TermCharset::EightBit) return std::string(text);
  // Plain ASCII with no charset named is itself in every terminal charset:
  // nearly every header the scan shows, so it is told before any name is
  // folded.
  if (charset.empty() && isAscii(text)) return std::string(text);
  std::string source = charset.empty() ? textCharsetOf("", text) : std::string(charset);
  if (agrees(source, terminal)) return std::string(text);
  if (isAscii(text) && !asciiIsNotItself(source)) return std::string(text);
  iconv_t descriptor = conversionFor(source, terminal);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    // A charset iconv does not know: read as the bytes suggest.
    source = textCharsetOf("", text);
    if (agrees(source, terminal) || source == "US-ASCII") return std::string(text);
    descriptor = conversionFor(source, terminal);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  }
  return convertWith(descriptor, text, foldedName(source) == "utf8", terminal);
}
