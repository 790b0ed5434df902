// Header values out of article files: one named header with its folded
// continuation lines joined, and the parts of a From:-style value. The first
// 2048 bytes of the last file asked about are kept, so several requests for
// one article read the file once.
#pragma once

#include <cstdint>
#include <string>

#include "base/short_string.h"
#include "text/charset.h"

/// Bytes of an article examined for its headers.
inline constexpr int16_t HeaderBufferSize = 2048;

/// The first bytes of the last article read for its headers.
struct HeaderCache {
  ShortString<255> cachedPath;    ///< path whose bytes are in buffer; empty: nothing cached
  char buffer[HeaderBufferSize];  ///< the file's first bytes
  int16_t bufferLength = 0;       ///< bytes held in buffer
  int64_t fileSize = 0;           ///< the whole file's size when it was read
  bool lastReadFailed = false;    ///< the last findHeader could not open or read its file
};

/// The one header cache.
extern HeaderCache headerCache;

/// Forgets the cached file, so the next request reads its file afresh.
void clearHeaderCache();

/// Makes `bytes` (their first HeaderBufferSize) the cached first bytes of a
/// file of fileSize bytes named `key`: an article's head that came from
/// elsewhere than a file is then read exactly as a file's would be.
void cacheHeaderBytes(const std::string& key, const std::string& bytes, int64_t fileSize);

/// The mail address part of a From:-style value.
std::string addressOf(const std::string& value);

/// The personal-name part of a From:-style value, or the empty text.
std::string personalNameOf(const std::string& value);

/// The author column text: the personal name, else the address, cut to 20.
ShortString<20> authorText(const std::string& fromValue);
/// The author column as the screen shows it: the personal name, else the
/// address, its encoded words decoded, in the terminal charset (not cut).
std::string authorShownText(const std::string& fromValue, TermCharset charset);

/// The value of the first header named `name` (lower case, with its colon)
/// in the file at dosPath, continuation lines joined; empty when absent.
/// A file that cannot be opened or read gives the empty text and sets the
/// flag read by lastHeaderReadFailed.
std::string findHeader(const std::string& dosPath, const std::string& name);

/// True when the last findHeader could not open or read its file.
bool lastHeaderReadFailed();

/// The next line of the cached buffer after `position` (a byte count), which
/// is advanced past the line's end. CR LF, CR and LF each end a line.
std::string nextBufferLine(int16_t& position);

/// Sets depth to the number of "<" in the file's References: header when it
/// holds at least one; otherwise leaves depth as it is.
void referencesDepth(const std::string& dosPath, int16_t& depth);
