// Fixed-capacity texts: a length and up to N single-byte characters, as the
// program's records store them. Assigning a longer text keeps its first N.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

/// Longest text the program keeps anywhere.
inline constexpr std::size_t MaxText = 255;

/// Text cut to at most n characters, as every stored text is.
inline std::string cutText(std::string_view text, std::size_t n = MaxText) {
  return std::string(text.substr(0, n));
}

/// A text of at most N characters stored in place, with no allocation.
template <std::size_t N>
struct ShortString {
  static_assert(N <= 255, "a ShortString holds at most 255 characters");
  uint8_t length = 0;  ///< characters in use
  char chars[N];       ///< the characters; only the first `length` count

  /// Stores the first N characters of text.
  void assign(std::string_view text) {
    length = 0;
    append(text);
  }
  /// Adds text at the end, keeping the first N characters in all.
  void append(std::string_view text) {
    const std::size_t room = N - length;
    const std::size_t n = text.size() < room ? text.size() : room;
    if (n > 0) std::memcpy(chars + length, text.data(), n);
    length = static_cast<uint8_t>(length + n);
  }
  std::string_view view() const { return std::string_view(chars, length); }
  std::string str() const { return std::string(chars, length); }
  bool empty() const { return length == 0; }
};

static_assert(sizeof(ShortString<14>) == 15 && sizeof(ShortString<20>) == 21 &&
                  sizeof(ShortString<8>) == 9 && sizeof(ShortString<255>) == 256,
              "table entries keep the sizes the heap blocks are counted in");
