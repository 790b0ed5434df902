// Mail header texts in the forms receivers parse (RFC 5322): the Date: value
// with a numeric zone offset, a comment with its parentheses and backslashes
// quoted, and a header value with no control byte left in it.
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

/// "Thu, 24 Dec 2026 22:06:49 +0000" for a local time and its offset east of
/// UTC in minutes (negative west of it).
std::string rfc5322Date(const LocalTime& time, int utcOffsetMinutes);

/// A comment for a To: or From: line, "(" text ")", with every "(", ")" and
/// "\" in the text quoted by a "\", so that any name reads as one comment.
std::string quotedComment(std::string_view text);

/// The text with every control byte (0 to 31, 127) turned into a blank: a
/// header value that cannot end, split or fold its line, or carry a terminal
/// control sequence to a receiver.
std::string headerSafe(std::string_view text);
