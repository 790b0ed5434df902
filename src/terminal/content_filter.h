// The rule for text the program did not write itself (articles, headers,
// the user's files): no byte of it acts on the caller's terminal. Every
// control character becomes one visible stand-in, so that every column of
// the screen stays where it is. Pure: bytes in, bytes out.
#pragma once

#include <string>
#include <string_view>

#include "text/charset.h"

/// The text (in the terminal charset) with a stand-in (standInOf) for each
/// C0 control, DEL and C1 control: on utf-8 the code points U+0080-U+009F
/// and every byte that is not part of well-formed UTF-8; on latin-1 the
/// bytes 0x80-0x9F; on 8bit the bytes 0x90, 0x98, 0x9B, 0x9D, 0x9E and
/// 0x9F, which open a control string or sequence on a terminal that reads
/// 8-bit controls. On cp437, whose bytes 0x80-0x9F are letters, those six
/// become the ASCII letter they stand for (É ÿ ¢ ¥ ₧ ƒ: E y c Y P f).
std::string contentSafeText(std::string_view text, TermCharset terminal);
/// True when a byte of the text could act on a terminal of the charset:
/// what contentSafeText replaces.
bool holdsControlBytes(std::string_view text, TermCharset terminal);
