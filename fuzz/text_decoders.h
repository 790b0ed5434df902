// What the fuzz targets of the text decoders share: the terminal charsets
// to run each input against, picked by the input's first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/charset.h"

namespace fuzz_text {

inline constexpr TermCharset TerminalCharsets[] = {TermCharset::Utf8, TermCharset::Cp437,
                                                   TermCharset::Latin1, TermCharset::EightBit};

/// The input as text.
inline std::string_view textOf(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz_text
