// The MIME form of a reply: header lines of a reply whose text holds bytes
// above 127 (it is sent 8-bit, in the charset the caller wrote it in), and
// header lines as a strict receiver parses them (8-bit text as RFC 2047
// encoded words, a UUCP path in To: as an Internet address).
#pragma once

#include <string>
#include <vector>

#include "text/charset.h"

/// What a pass over the lines of a reply finds for its MIME header lines.
struct MimeScan {
  bool inHeader = true;     ///< the empty line after the header has not come yet
  std::string headerBlock;  ///< the header lines, each ended by LF
  bool ascii = true;        ///< no line holds a byte above 127
  bool utf8 = true;         ///< every line is valid UTF-8
};
/// Takes the next line of the reply into the scan.
void scanMimeLine(MimeScan& scan, const std::string& line);
/// The lines to add at the end of the header for the lines scanned: none for
/// a reply of ASCII or one whose header names its own Content-Type.
std::vector<std::string> mimeHeaderLines(const MimeScan& scan, TermCharset charset);

/// The reply's lines (header lines, an empty line, the text) with
/// MIME-Version, Content-Type (text/plain, the charset mimeCharsetName
/// names) and Content-Transfer-Encoding 8bit added at the end of the header
/// when a line holds a byte above 127 and the header names no Content-Type
/// of its own. Other replies are returned as they are.
std::vector<std::string> withMimeHeaders(std::vector<std::string> lines, TermCharset charset);

/// Header lines longest before they are folded at a blank.
inline constexpr std::size_t FoldWidth = 78;
/// The line(s) to send for one header line of a reply. A To: address that
/// is a UUCP path takes the form internetAddress gives. Text with bytes
/// above 127 becomes encoded words (encodeWords) in its own charset: UTF-8
/// when it is valid UTF-8, else the caller's 8-bit charset (windows-1252
/// when that is UTF-8 or 8bit). In the address headers (To, Cc, From,
/// Reply-To) only a comment or a name before "<" is encoded, in any other
/// header the blank-separated words from the first 8-bit one to the last.
/// A line that grew past FoldWidth is folded at its blanks; an ASCII line
/// otherwise comes back as it is.
std::vector<std::string> headerLinesToSend(const std::string& line, TermCharset charset);
