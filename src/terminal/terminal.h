// The Terminal: every character the user sees and every key the user types,
// on the console (localMode) or the serial channel, with the program's ANSI
// sequences. Output is collected and flushed before every wait for input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// Opens the channel named by the options: the console when localMode, else
/// the port (0 = COM1, 1 = COM2: the VANTREL_COM1 / VANTREL_COM2 device, or
/// standard input and output when none is set), putting a terminal into
/// raw mode; closes an earlier one that differs. Writes before the first call
/// go to the profile's default channel, opened on demand. A device that cannot
/// be opened: a message on standard error and exit 1.
void termOpenChannel(bool localMode, int16_t fossilPort);
/// Flushes and restores the terminal modes; safe to call more than once.
void termRestore();
/// Ends the channel: output flushed, modes restored, a device closed, keys
/// not yet read dropped. The next write opens the profile's default again.
void termCloseChannel();
/// Writes pending output.
void termFlush();

void termWriteText(std::string_view text);
/// Decimal n, "-" when negative, padded on the left with spaces to width.
void termWriteInt(int32_t n, int width = 0);
void termNewLine();
void termGotoXY(int column, int row);
void termClearEol();
void termClearScreen();
/// Reverse video on the serial channel, bold on the console.
void termReverse();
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
/// A failure the user is shown: the fatal path (fatalExit) with the lines,
/// on the channel (opened first when nothing was written yet) and in the
/// sysop's log.
[[noreturn]] void termFail(int code, const std::vector<std::string>& lines);

inline void termWriteAt(int column, int row, std::string_view text) {
  termGotoXY(column, row);
  termWriteText(text);
}
inline void termClearAt(int column, int row) {
  termGotoXY(column, row);
  termClearEol();
}

/// True when a key waits (never consumes it). Flushes output first.
bool termKeyReady();
/// One key, waiting for it. A special key arrives as 0, then 128 + its scan
/// code. End of input or a dead line ends the program (exit 129).
uint8_t termReadKey();
/// True when the key that termReadKey would return next is the second byte
/// of a special key (128 or more, already decoded); does not wait.
bool termSpecialCodePending();
/// One key press: like termReadKey, but a special key's two bytes are taken
/// together and give 0, so that its code cannot act at the next wait.
uint8_t termReadKeyPress();
/// An edited line: the serial editor (250 characters) or the console's line
/// reader (126 characters).
std::string termReadLine();

/// Hands the terminal to a child process (modes restored, output flushed).
void termSuspend();
/// Takes the terminal back after a child process.
void termResume();
/// The descriptor a child should use as its standard input, output and error;
/// -1 when that is the program's own.
int termChildFd();
/// True when standard error is the same file as the channel's output.
bool termStderrIsChannel();
