// The MIME transfer encodings undone: quoted-printable and base64 bodies,
// and the "Q" form of quoted-printable that encoded words in headers use.
// Input that breaks the encodings' rules is read the way the receiving end
// of a mail or news program reads it; nothing is ever refused.
#pragma once

#include <string>
#include <string_view>

/// A quoted-printable body decoded: "=XX" is the byte XX, "=" at a line's
/// end joins it to the next line, blanks ending a line are dropped. An "="
/// followed by anything else stays as it is. Lines end in "\n".
std::string decodeQuotedPrintable(std::string_view text);
/// A base64 text decoded: bytes outside the alphabet are skipped, "=" ends
/// the data, and a cut group of 2 or 3 characters gives its whole bytes.
std::string decodeBase64(std::string_view text);
/// The text of a "Q" encoded word decoded: "_" is a space, "=XX" the byte XX.
std::string decodeQEncoding(std::string_view text);
