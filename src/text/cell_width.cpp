// Widths come from glibc's wcwidth in its built-in C.UTF-8 locale, taken for
// the one call only (uselocale), so the program's own locale is untouched.
// Where that locale is missing a short table of the wide ranges serves.
#include "text/cell_width.h"

#include <locale.h>
#include <wchar.h>

namespace {

/// The C.UTF-8 locale for wcwidth, opened on first use; (locale_t)0 when
/// the system has none.
locale_t utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

/// The code point of a well-formed UTF-8 sequence of the given length.
char32_t codePointOf(std::string_view sequence, int length) {
  auto byte = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
  if (length == 1) return byte(0);
  char32_t value = byte(0) & (0x7F >> length);
  for (int i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
  return value;
}

/// Wide ranges for a system without C.UTF-8 (East Asian Wide and Fullwidth).
int tableWidth(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range wide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},  {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},  {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};
  for (const Range& range : wide) {
    if (c >= range.first && c <= range.last) return 2;
  }
  return 1;
}

/// The cells of one code point: 0, 1 or 2. A control counts as 1: it is
/// shown as a one-cell stand-in.
int codePointCells(char32_t c) {
  if (c < 0x80) return 1;
  locale_t locale = utf8Locale();
  if (locale == static_cast<locale_t>(0)) return tableWidth(c);
  locale_t previous = uselocale(locale);
  int width = wcwidth(static_cast<wchar_t>(c));
  uselocale(previous);
  return width < 0 ? 1 : width;
}

/// The bytes and cells of the character at the start of a UTF-8 text; an
/// invalid byte is one byte of one cell.
void nextCharacter(std::string_view text, int& bytes, int& cells) {
  int length = utf8SequenceLength(text);
  if (length == 0) {
    bytes = 1;
    cells = 1;
    return;
  }
  bytes = length;
  cells = codePointCells(codePointOf(text, length));
}

}  // namespace

int cellsOf(std::string_view text, TermCharset terminal) {
  if (terminal != TermCharset::Utf8 || isAscii(text)) return static_cast<int>(text.size());
  int total = 0;
  while (!text.empty()) {
    int bytes = 0, cells = 0;
    nextCharacter(text, bytes, cells);
    total += cells;
    text.remove_prefix(static_cast<size_t>(bytes));
  }
  return total;
}

std::string_view fitCells(std::string_view text, int cells, TermCharset terminal) {
  if (cells <= 0) return text.substr(0, 0);
  if (terminal != TermCharset::Utf8 || isAscii(text)) {
    return text.substr(0, static_cast<size_t>(cells));
  }
  size_t used = 0;
  int taken = 0;
  while (used < text.size()) {
    int bytes = 0, width = 0;
    nextCharacter(text.substr(used), bytes, width);
    if (taken + width > cells) break;
    taken += width;
    used += static_cast<size_t>(bytes);
  }
  return text.substr(0, used);
}

std::string expandTabs(std::string_view text, TermCharset terminal) {
  if (text.find('\t') == std::string_view::npos) return std::string(text);
  std::string out;
  int column = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t tab = text.find('\t', start);
    std::string_view run = text.substr(start, tab == std::string_view::npos ? tab : tab - start);
    out += run;
    column += cellsOf(run, terminal);
    if (tab == std::string_view::npos) break;
    int spaces = 8 - column % 8;
    out.append(static_cast<size_t>(spaces), ' ');
    column += spaces;
    start = tab + 1;
  }
  return out;
}
