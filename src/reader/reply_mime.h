// The MIME header lines of a reply whose text holds bytes above 127: it is
// sent 8-bit, in the charset the caller wrote it in.
#pragma once

#include <string>
#include <vector>

#include "text/charset.h"

/// The reply's lines (header lines, an empty line, the text) with
/// MIME-Version, Content-Type (text/plain, the charset mimeCharsetName
/// names) and Content-Transfer-Encoding 8bit added at the end of the header
/// when a line holds a byte above 127 and the header names no Content-Type
/// of its own. Other replies are returned as they are.
std::vector<std::string> withMimeHeaders(std::vector<std::string> lines, TermCharset charset);
