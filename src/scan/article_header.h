// Header values out of article files: one named header with its folded
// continuation lines joined, and the parts of a From:-style value. The first
// 2048 bytes of the last file asked about are kept, so several requests for
// one article read the file once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/short_string.h"
#include "text/charset.h"

/// Bytes of an article examined for its headers.
inline constexpr int16_t HeaderBufferSize = 2048;

/// The first bytes of the last article read for its headers.
struct HeaderCache {
  ShortString<255> cachedPath;    ///< path whose bytes are in buffer; empty: nothing cached
  char buffer[HeaderBufferSize];  ///< the file's first bytes
  int16_t bufferLength = 0;       ///< bytes held in buffer
  bool bufferHasCr = false;       ///< a CR is among them (else only LF ends a line)
  int64_t fileSize = 0;           ///< the whole file's size when it was read
};

/// The one header cache.
extern HeaderCache headerCache;

/// Forgets the cached file, so the next request reads its file afresh.
void clearHeaderCache();

/// Makes `bytes` (their first HeaderBufferSize) the cached first bytes of a
/// file of fileSize bytes named `key`: an article's head that came from
/// elsewhere than a file is then read exactly as a file's would be.
void cacheHeaderBytes(const std::string& key, const std::string& bytes, int64_t fileSize);

/// The mail address part of a From:-style value (a view into value).
std::string_view addressOf(std::string_view value);

/// The personal-name part of a From:-style value, or the empty text (a view
/// into value).
std::string_view personalNameOf(std::string_view value);

/// The author of a From:-style value: the personal name, else the address
/// (a view into value).
std::string_view authorNameOf(std::string_view fromValue);

/// The author column text: the personal name, else the address, cut to 20.
ShortString<20> authorText(std::string_view fromValue);
/// The author column as the screen shows it: the personal name, else the
/// address, its encoded words decoded, in the terminal charset (not cut).
std::string authorShownText(std::string_view fromValue, TermCharset charset);

/// What findHeader finds.
struct FoundHeader {
  bool found = false;  ///< the file was read and its head holds a header of that name
  std::string value;   ///< that header's value; empty when not found
};

/// The first header named `name` (lower case, with its colon) in the file at
/// dosPath, its value with the continuation lines joined. A file that cannot
/// be opened or read has no header (and leaves the cache empty).
FoundHeader findHeader(const std::string& dosPath, const std::string& name);

/// Makes the first bytes of the file `name` in the open directory dirFd the
/// cached ones, under the path dosPath (the same file named in full); false
/// when it cannot be opened as a regular file or read.
bool loadHeadAt(int dirFd, const char* name, std::string_view dosPath);

/// One header value as the scan takes it: at most MaxText characters, held
/// in place so that reading a head allocates nothing.
using HeaderText = ShortString<MaxText>;

/// The headers the group scan takes from an article.
struct ScanHeaders {
  HeaderText subject;     ///< "subject:"
  HeaderText from;        ///< "from:"
  HeaderText newsgroups;  ///< "newsgroups:"
  HeaderText references;  ///< "references:"
  HeaderText date;        ///< "date:"
  HeaderText messageId;   ///< "message-id:"
};

/// The six headers of the cached head, found in one pass over it: each
/// exactly the value findHeader gives for its name.
ScanHeaders scanHeadersOfCachedHead();

/// Sets depth to the number of "<" in a References: value when it holds at
/// least one; otherwise leaves depth as it is.
void depthFromReferences(std::string_view references, int16_t& depth);

/// Sets depth to the number of "<" in the file's References: header when it
/// holds at least one; otherwise leaves depth as it is.
void referencesDepth(const std::string& dosPath, int16_t& depth);
