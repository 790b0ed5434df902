// The MIME header lines of a reply whose text holds bytes above 127: it is
// sent 8-bit, in the charset the caller wrote it in.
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
