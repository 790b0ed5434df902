// The Terminal's output: the program's own text and sequences, text from
// articles and files made safe to show, numbers, cursor places, highlighting,
// and the warnings and failures the user is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "terminal/terminal_channel.h"
#include "text/charset.h"

/// Writes the program's own text and sequences as they are.
void termWriteText(std::string_view text);
/// Writes text the program did not write itself (from an article, a header
/// or a user's file), already in the terminal charset: every control byte
/// becomes one stand-in (contentSafeText), and at most `cells` cells are
/// written when cells >= 0. Returns the cells written.
int termWriteContent(std::string_view text, int cells = -1);
/// A notice line quoting a value: the program's text before, the value as
/// content text, the program's text after, a line end.
void termWriteNotice(std::string_view before, std::string_view value, std::string_view after = "");
/// Sets the caller's terminal charset, which content text is shown in (8bit
/// until set).
void termSetCharset(TermCharset charset);
TermCharset termCharset();
/// Decimal n, "-" when negative, padded on the left with spaces to width
/// (at most 20).
void termWriteInt(int32_t n, int width = 0);
void termNewLine();
void termGotoXY(int column, int row);
void termClearEol();
void termClearScreen();
/// Highlighted text: reverse video on the serial channel, bold on the console.
void termHighlight();
void termNormal();

namespace terminal_detail {
inline void writePiece(std::string_view text) { termWriteText(text); }
inline void writePiece(const char* text) { termWriteText(text); }
inline void writePiece(const std::string& text) { termWriteText(text); }
template <typename T>
requires std::is_integral_v<T>
inline void writePiece(T n) { termWriteInt(static_cast<int32_t>(n)); }
}  // namespace terminal_detail

/// Writes the pieces in order: texts as they are, integers in decimal.
template <typename... Pieces>
void termWrite(const Pieces&... pieces) {
  (terminal_detail::writePiece(pieces), ...);
}
/// termWrite of the pieces, then a line end.
template <typename... Pieces>
void termWriteLn(const Pieces&... pieces) {
  termWrite(pieces...);
  termNewLine();
}

/// A warning the user is shown: each line through the channel, and each
/// also for the sysop's log (standard error, when that is another file).
void termWarn(const std::vector<std::string>& lines);
/// A failure the user is shown: the lines as termWarn writes them (on the
/// channel and in the sysop's log), then the fatal path.
[[noreturn]] void termFail(int code, const std::vector<std::string>& lines);
/// A warning line quoting a value (a path, a name from a file): written as
/// termWriteNotice writes it, and the same text for the sysop's log.
void termWarnNotice(std::string_view before, std::string_view value, std::string_view after = "");
/// A failure whose line quotes a value: termWarnNotice, then the fatal path.
[[noreturn]] void termFailNotice(int code, std::string_view before, std::string_view value,
                                 std::string_view after = "");

inline void termWriteAt(int column, int row, std::string_view text) {
  termGotoXY(column, row);
  termWriteText(text);
}
inline void termClearAt(int column, int row) {
  termGotoXY(column, row);
  termClearEol();
}

namespace terminal_detail {

/// Width of the console screen.
inline constexpr int ScreenColumns = 80;

/// True on the console (the default channel opened when none is).
bool onConsole();

}  // namespace terminal_detail
