// Header values as the caller reads them: RFC 2047 encoded words
// ("=?charset?B?...?=", "=?charset?Q?...?=") decoded, and every piece of the
// value converted from its charset to the terminal's. For display only:
// what is stored or sent keeps the value as the article has it. And the
// other way, for mail that leaves: 8-bit text made into encoded words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/charset.h"

/// The header value with its encoded words decoded, in the terminal
/// charset. Blanks between two encoded words are dropped; an encoded word
/// whose charset iconv does not know, or that is malformed, stays as it is.
/// Text outside encoded words is in UTF-8 when valid, else windows-1252.
std::string decodeHeaderValue(std::string_view raw, TermCharset terminal);

/// Longest encoded word (RFC 2047 section 2).
inline constexpr std::size_t MaxEncodedWord = 75;
/// The text as "Q" encoded words in the charset named, each at most
/// MaxEncodedWord characters, a blank as "_": what a mail header carries in
/// place of 8-bit text. Only letters, digits and "!*+-/" stand as they are,
/// so a word may stand in a phrase, a comment or unstructured text. With
/// utf8 set no word ends inside a UTF-8 character. The words are to be
/// joined by blanks (folding white space).
std::vector<std::string> encodeWords(std::string_view text, std::string_view charset, bool utf8);
