// The key codes the program acts on by name: the control bytes a terminal
// sends for Enter, Backspace, Escape and Delete, and the first byte of a
// special key (0, then 128 + its scan code).
#pragma once

#include <cstdint>

inline constexpr uint8_t KeySpecial = 0;    ///< first byte of a special key
inline constexpr uint8_t KeyBackspace = 8;  ///< Ctrl-H
inline constexpr uint8_t KeyLineFeed = 10;  ///< Ctrl-J
inline constexpr uint8_t KeyEnter = 13;     ///< Ctrl-M, carriage return
inline constexpr uint8_t KeyEscape = 27;
inline constexpr uint8_t KeyDelete = 127;
