// The tests' screen model over libvterm: 8-bit characters unless UTF-8 is
// asked for, the screen reset before the first byte.
#include "support/screen.h"

#include <vterm.h>

namespace test_support {

TerminalScreen::TerminalScreen(int rows, int columns, bool utf8) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  listenForAnswers();
}

// What libvterm would send back to the program: its answers to queries.
void TerminalScreen::listenForAnswers() {
  vterm_output_set_callback(
      vt_,
      [](const char*, size_t, void* user) {
        auto* screen = static_cast<TerminalScreen*>(user);
        if (screen->answered_) screen->answered_();
      },
      this);
}

void TerminalScreen::onAnswer(std::function<void()> answered) { answered_ = std::move(answered); }

TerminalScreen::~TerminalScreen() {
  if (vt_ != nullptr) vterm_free(vt_);
}

TerminalScreen::TerminalScreen(TerminalScreen&& other) noexcept
    : rows_(other.rows_),
      columns_(other.columns_),
      vt_(other.vt_),
      screen_(other.screen_),
      answered_(std::move(other.answered_)) {
  other.vt_ = nullptr;
  other.screen_ = nullptr;
  if (vt_ != nullptr) listenForAnswers();
}

TerminalScreen& TerminalScreen::operator=(TerminalScreen&& other) noexcept {
  if (this != &other) {
    if (vt_ != nullptr) vterm_free(vt_);
    rows_ = other.rows_;
    columns_ = other.columns_;
    vt_ = other.vt_;
    screen_ = other.screen_;
    answered_ = std::move(other.answered_);
    other.vt_ = nullptr;
    other.screen_ = nullptr;
    if (vt_ != nullptr) listenForAnswers();
  }
  return *this;
}

int TerminalScreen::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int TerminalScreen::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

void TerminalScreen::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

namespace {

VTermScreenCell cellAt(VTermScreen* screen, int column, int row) {
  VTermScreenCell cell{};
  VTermPos pos{row - 1, column - 1};
  vterm_screen_get_cell(screen, pos, &cell);
  return cell;
}

}  // namespace

char TerminalScreen::cellChar(int column, int row) const {
  uint32_t c = cellAt(screen_, column, row).chars[0];
  if (c == 0) return ' ';
  return c < 256 ? static_cast<char>(c) : '?';
}

bool TerminalScreen::reverse(int column, int row) const {
  return cellAt(screen_, column, row).attrs.reverse != 0;
}

bool TerminalScreen::bold(int column, int row) const {
  return cellAt(screen_, column, row).attrs.bold != 0;
}

std::string TerminalScreen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += cellChar(column, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TerminalScreen::rowTextUtf8(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    VTermScreenCell cell = cellAt(screen_, column, row);
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      uint32_t c = cell.chars[i];
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    if (cell.chars[0] == 0) text += ' ';
    if (cell.width == 2) ++column;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TerminalScreen::text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) text += '\n';
    text += rowText(row);
  }
  return text;
}

}  // namespace test_support
