// The small text and number operations every part shares. Blanks are the
// space and the tab only; integers are 16-bit unless the name says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Removes leading spaces and tabs.
std::string trimLeft(std::string_view text);
/// Removes trailing spaces and tabs.
std::string trimRight(std::string_view text);
/// Removes spaces and tabs at both ends.
std::string trimBoth(std::string_view text);
/// The part of text within its leading and trailing spaces and tabs.
std::string_view blanksTrimmed(std::string_view text);
/// "A".."Z" to "a".."z"; every other byte kept.
inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
/// "a".."z" to "A".."Z"; every other byte kept.
inline char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
/// The value of a hexadecimal digit (either case), -1 for any other byte.
int hexDigitValue(char c);
/// True when a and b are the same text but for ASCII case.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}
/// True when `text` holds `part` somewhere, ASCII letters matched in either
/// case and every other byte (an 8-bit one too) only as itself. An empty
/// part is held by every text.
bool containsIgnoringCase(std::string_view text, std::string_view part);
/// The text with asciiLower applied to every byte.
std::string lowerCase(std::string_view text);
std::string slashesToBackslashes(std::string_view text);
std::string underscoresToSpaces(std::string_view text);
/// Drops one pair of enclosing double quotes.
std::string stripQuotes(std::string_view text);

/// Leading spaces, a sign, decimal or "$" hexadecimal digits, nothing after;
/// 0 when the text spells no number. The 32-bit value is cut to 16 bits.
int16_t textToInt(std::string_view text);
/// textToInt's grammar without the 16-bit cut (join-file article numbers);
/// a value outside the 32-bit signed range reads as 0.
int32_t textToArticleNumber(std::string_view text);
/// A file name as an article number: leading blanks skipped, then decimal
/// digits to the end; anything else (or beyond 32 bits) is 0.
int32_t fileNameNumber(std::string_view name);

/// A decimal text of digits only (no sign, no blanks), at most maxValue;
/// false otherwise (value is then left as it was).
bool parseDecimal(std::string_view text, int64_t maxValue, int64_t& value);

/// Decimal text, "-" before a negative value.
std::string intToText(int32_t value);
/// intToText(n), then "0" put in front until it has at least width
/// characters: (-5, 4) gives "00-5".
std::string zeroPadded(int32_t n, int width);
inline int32_t maxInt(int32_t a, int32_t b) { return a < b ? b : a; }

/// The words of a text split at blanks, empty words dropped (no quoting):
/// how the editor's and the mailer's options become arguments.
std::vector<std::string> blankSeparatedWords(std::string_view text);

/// Text from character n + 1 on (empty when n >= its length).
std::string dropFirst(std::string_view text, int n);
/// What marks a subject as a reply: "Re: " at its start, exact case.
inline constexpr std::string_view ReplyPrefix = "Re: ";
/// True when the subject starts with ReplyPrefix.
inline bool hasReplyPrefix(std::string_view subject) { return subject.starts_with(ReplyPrefix); }
/// The subject without one leading ReplyPrefix, else unchanged.
std::string stripOneRe(std::string_view subject);

/// True when the text holds a byte that would end or split a line or end
/// the text of one of the program's own files: NUL, LF, CR or Ctrl-Z.
bool holdsLineBreaker(std::string_view text);
/// The text with each of those bytes turned into a blank: the form in which
/// a value from an article or a password file goes into a line of the
/// program's own files (kill entries, the reply file).
std::string lineSafe(std::string_view text);
