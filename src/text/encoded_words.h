// Header values as the caller reads them: RFC 2047 encoded words
// ("=?charset?B?...?=", "=?charset?Q?...?=") decoded, and every piece of the
// value converted from its charset to the terminal's. For display only:
// what is stored or sent keeps the value as the article has it.
#pragma once

#include <string>
#include <string_view>

#include "text/charset.h"

/// The header value with its encoded words decoded, in the terminal
/// charset. Blanks between two encoded words are dropped; an encoded word
/// whose charset iconv does not know, or that is malformed, stays as it is.
/// Text outside encoded words is in UTF-8 when valid, else windows-1252.
std::string decodeHeaderValue(std::string_view raw, TermCharset terminal);
