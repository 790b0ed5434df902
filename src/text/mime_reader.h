// What the pager and the reply quoting show of an article: its body with
// the transfer encoding undone (quoted-printable, base64) and converted to
// the terminal charset; of a multipart article the first text/plain part,
// and one line such as `[part 2: image/png "photo.png", 34 KB]` for every
// other part. The article file itself is never changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/charset.h"

/// A Content-Type value taken apart. Type and subtype are in lower case.
struct ContentType {
  std::string type = "text";      ///< "text", "multipart", "image", ...
  std::string subtype = "plain";  ///< "plain", "mixed", ...
  std::string charset;            ///< the charset parameter; empty when not given
  std::string boundary;           ///< a multipart's boundary; empty when not given
  std::string name;               ///< the name parameter; empty when not given
};

/// The value of a header in a block of header lines (name without its colon,
/// any case), continuation lines joined; empty when absent.
std::string mimeHeaderValue(std::string_view headerBlock, std::string_view name);
/// A parameter of a structured header value (`name=value` or
/// `name="quoted value"` after a ";"); empty when absent.
std::string mimeParameter(std::string_view value, std::string_view name);
/// Reads a Content-Type value; an empty or unreadable one is text/plain.
ContentType parseContentType(std::string_view value);

/// True when a body under the header block must be decoded to be read:
/// multipart, quoted-printable or base64.
bool needsBodyDecoding(std::string_view headerBlock);
/// The article's header block (up to its first empty line) and body.
void splitArticle(std::string_view article, std::string_view& headerBlock, std::string_view& body);
/// The body lines of the article (header block and body, lines ended by
/// "\n" or "\r\n") as they are shown, in the terminal charset.
std::vector<std::string> bodyDisplayLines(std::string_view article, TermCharset terminal);
