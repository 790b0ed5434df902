// The Terminal's output on Linux: text into the channel's buffer; on the
// console ESC "[" row ";" col "H", ESC "[K", ESC "[2J" ESC "[H" and bold for
// highlighting, on the serial channel ESC "[" row ";" col "f", ESC "[0K",
// ESC "[2J" ESC "[1;1f" and reverse video.
#include "terminal/terminal_output.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/build_profile.h"
#include "platform/fatal.h"
#include "terminal/content_filter.h"
#include "text/cell_width.h"

using namespace terminal_detail;

namespace terminal_detail {

bool onConsole() {
  ensureOpen();
  return term.kind == ChannelKind::Console;
}

}  // namespace terminal_detail

void termWarn(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) termWriteLn(line);
  for (const std::string& line : lines) termSysopLog(line);
}

void termFail(int code, const std::vector<std::string>& lines) {
  // Written while the channel is still in its own mode, as every other line.
  termWarn(lines);
  fatalExit(code);
}

void termWarnNotice(std::string_view before, std::string_view value, std::string_view after) {
  termWriteNotice(before, value, after);
  termSysopLog(std::string(before) + std::string(value) + std::string(after));
}

void termFailNotice(int code, std::string_view before, std::string_view value,
                    std::string_view after) {
  termWarnNotice(before, value, after);
  fatalExit(code);
}

void termWriteText(std::string_view text) { put(text); }

int termWriteContent(std::string_view text, int cells) {
  std::string safe = contentSafeText(text, term.charset);
  std::string_view shown = cells < 0 ? std::string_view(safe) : fitCells(safe, cells, term.charset);
  put(shown);
  return cellsOf(shown, term.charset);
}

void termWriteNotice(std::string_view before, std::string_view value, std::string_view after) {
  put(before);
  termWriteContent(value);
  put(after);
  termNewLine();
}

void termSetCharset(TermCharset charset) { term.charset = charset; }

TermCharset termCharset() { return term.charset; }

void termWriteInt(int32_t n, int width) {
  // Built in place: the selection screen writes numbers in every row.
  // The digits go after room for the widest padding, which is put before them.
  char text[32];
  char* const digits = text + 20;
  char* const end = std::to_chars(digits, text + sizeof text, n).ptr;
  const std::size_t count = static_cast<std::size_t>(end - digits);
  const std::size_t shown = std::max(count, static_cast<std::size_t>(std::clamp(width, 0, 20)));
  std::memset(end - shown, ' ', shown - count);
  put(std::string_view(end - shown, shown));
}

void termNewLine() { put(ChannelLineEnd); }

namespace {

/// Writes ESC [ row ; column and the final byte, built in place.
void putPlace(int row, int column, char final) {
  char text[32] = "\x1b[";
  char* at = std::to_chars(text + 2, text + 14, row).ptr;
  *at++ = ';';
  at = std::to_chars(at, at + 12, column).ptr;
  *at++ = final;
  putRaw(std::string_view(text, static_cast<std::size_t>(at - text)));
}

}  // namespace

void termGotoXY(int column, int row) {
  if (onConsole()) {
    // The console takes the low 8 bits and ignores a place off the screen.
    int c = column & 0xFF, r = row & 0xFF;
    if (c < 1 || c > ScreenColumns || r < 1 || r > term.layout.rows) return;
    putPlace(r, c, 'H');
  } else {
    putPlace(row, column, 'f');
  }
}

void termClearEol() { put(onConsole() ? "\x1b[K" : "\x1b[0K"); }

void termClearScreen() {
  if (onConsole()) {
    put("\x1b[2J\x1b[H");
  } else {
    put("\x1b[2J");
    termGotoXY(1, 1);
  }
}

void termHighlight() { put(onConsole() ? "\x1b[1m" : "\x1b[7m"); }

void termNormal() { put(onConsole() ? "\x1b[22m" : "\x1b[m"); }
