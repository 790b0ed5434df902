// The small text and number operations every module shares.
#include "base/string_utils.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The number the text spells by the common grammar: leading spaces (not
// tabs), an optional sign, then decimal digits or "$" and hexadecimal
// digits, and nothing after them. On success `negative` and `magnitude`
// hold the sign and the value; a decimal magnitude of 2^31 or more, or a
// hexadecimal one beyond 32 bits, spells no number.
bool parseNumber(std::string_view text, bool& negative, uint64_t& magnitude) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  const uint64_t limit = hex ? 0xFFFFFFFFull : 0x7FFFFFFFull;
  const std::size_t firstDigit = i;
  magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit =
        hex ? hexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return false;  // anything after the digits spoils the number
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  return i > firstDigit;
}

}  // namespace

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string trimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string trimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && isBlank(text[n - 1])) --n;
  return std::string(text.substr(0, n));
}

std::string_view blanksTrimmed(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && isBlank(text[first])) ++first;
  std::size_t end = text.size();
  while (end > first && isBlank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

std::string trimBoth(std::string_view text) { return std::string(blanksTrimmed(text)); }

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  const auto sameLetter = [](char a, char b) { return asciiLower(a) == asciiLower(b); };
  return std::search(text.begin(), text.end(), part.begin(), part.end(), sameLetter) != text.end();
}

std::string lowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = asciiLower(c);
  return result;
}

std::string slashesToBackslashes(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c == '/') c = '\\';
  return result;
}

std::string underscoresToSpaces(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c == '_') c = ' ';
  return result;
}

std::string stripQuotes(std::string_view text) {
  if (text.empty() || text.front() != '"' || text.back() != '"') return std::string(text);
  if (text.size() == 1) return std::string();  // one quote is both first and last
  return std::string(text.substr(1, text.size() - 2));
}

int16_t textToInt(std::string_view text) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (!parseNumber(text, negative, magnitude)) return 0;
  // The 32-bit value, then its low 16 bits read as signed ("40000" gives
  // 40000 - 65536), so that option and key values keep their 16-bit meaning.
  uint32_t value = static_cast<uint32_t>(magnitude);
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

int32_t textToArticleNumber(std::string_view text) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (!parseNumber(text, negative, magnitude)) return 0;
  const int64_t value =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

namespace {

/// Every byte of a word.
constexpr uint64_t EachByte = 0x0101010101010101;

/// The value of 1..8 decimal digits read as one word, or -1 when a byte is
/// not a digit. The digits are loaded without reading past them and shifted
/// to the word's top (little-endian: the first digit is then the highest
/// place of eight, the bytes below it zero); they are checked, then summed
/// pairwise, by fours and all eight, as simdjson's number parser does.
int32_t shortDigitsValue(const char* digits, std::size_t n) {
  uint64_t word;
  if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, digits, 4);
    std::memcpy(&tail, digits + n - 4, 4);
    word = head | (uint64_t{tail} << (8 * (n - 4)));
  } else {
    word = uint64_t{static_cast<unsigned char>(digits[0])} |
           uint64_t{static_cast<unsigned char>(digits[n / 2])} << (8 * (n / 2)) |
           uint64_t{static_cast<unsigned char>(digits[n - 1])} << (8 * (n - 1));
  }
  const unsigned below = static_cast<unsigned>(8 * (8 - n));
  // A digit's byte xor '0' is its value; any other byte's is above 9, and
  // adding 0x76 to a byte above 9 (or a byte at or above 0x80) sets its top bit.
  word = (word << below) ^ ((EachByte * '0') << below);
  if (((word + EachByte * 0x76) | word) & (EachByte * 0x80)) return -1;
  word = word * 10 + (word >> 8);
  word = (((word & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((word >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
         32;
  return static_cast<int32_t>(word);
}

}  // namespace

int32_t fileNameNumber(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size() && isBlank(name[i])) ++i;
  const std::size_t n = name.size() - i;
  if (n == 0) return 0;
  // Spool names are short: up to 8 digits are read as one word, and
  // cannot pass INT32_MAX.
  if constexpr (std::endian::native == std::endian::little) {
    if (n <= 8) {
      const int32_t value = shortDigitsValue(name.data() + i, n);
      return value < 0 ? 0 : value;
    }
  }
  int64_t value = 0;
  for (; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    value = value * 10 + (name[i] - '0');
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

bool parseDecimal(std::string_view text, int64_t maxValue, int64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (result > (maxValue - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

std::string intToText(int32_t value) { return std::to_string(value); }

std::string zeroPadded(int32_t n, int width) {
  std::string text = intToText(n);
  if (width > static_cast<int>(text.size()))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

std::string dropFirst(std::string_view text, int n) {
  if (n <= 0) return std::string(text);
  if (static_cast<std::size_t>(n) >= text.size()) return std::string();
  return std::string(text.substr(static_cast<std::size_t>(n)));
}

std::string stripOneRe(std::string_view subject) {
  if (hasReplyPrefix(subject)) return std::string(subject.substr(ReplyPrefix.size()));
  return std::string(subject);
}

namespace {
constexpr std::string_view LineBreakers("\0\n\r\x1a", 4);
}  // namespace

bool holdsLineBreaker(std::string_view text) {
  // One test per byte: find_first_of looks for each byte in LineBreakers
  // with a call of its own, and the scan asks this of every subject and
  // author.
  for (const char c : text) {
    if (c == '\n' || c == '\r' || c == '\0' || c == '\x1a') return true;
  }
  return false;
}

std::string lineSafe(std::string_view text) {
  std::string safe(text);
  for (std::size_t at = safe.find_first_of(LineBreakers); at != std::string::npos;
       at = safe.find_first_of(LineBreakers, at + 1))
    safe[at] = ' ';
  return safe;
}

std::vector<std::string> blankSeparatedWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (isBlank(c)) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}
