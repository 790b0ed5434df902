// Date: header values turned into sortable keys YYYYMMDD, so that articles
// can be ordered by comparing plain text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/short_string.h"

/// The key of an article without a date; sorts after every real date.
inline constexpr const char* NoDateKey = "99991231";

/// The key YYYYMMDD of a Date: value ("Mon, 5 Jun 1995 12:34:56 GMT" or
/// "5 Jun 95 12:34 GMT"); NoDateKey for the empty text. Other forms give
/// whatever the same reading makes of them.
ShortString<8> dateKeyOf(std::string_view dateValue);

/// Removes from text every character before its first decimal digit, then the
/// digits, and returns their number (0 when there are none), accumulated in
/// 16-bit signed arithmetic.
int16_t takeNumber(std::string& text);

/// The month 1..12 of a three-letter name, case ignored; 12 for any unknown text.
int16_t monthNumber(const std::string& text);
