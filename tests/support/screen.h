// The one screen model of the tests: a terminal emulator (libvterm) of a
// given size fed with what a program wrote, read back cell by cell. The
// end-to-end driver feeds it as output arrives; unit tests render a run's
// bytes at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace test_support {

class TerminalScreen {
 public:
  /// A screen that reads bytes as characters of one byte each, or as UTF-8.
  TerminalScreen(int rows, int columns, bool utf8 = false);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;
  TerminalScreen(TerminalScreen&& other) noexcept;
  TerminalScreen& operator=(TerminalScreen&& other) noexcept;

  /// Feeds bytes the program wrote.
  void feed(std::string_view bytes);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  /// The character at (column, row), 1-based; a blank for an empty cell.
  char cellChar(int column, int row) const;
  bool reverse(int column, int row) const;
  bool bold(int column, int row) const;
  /// Highlighted: reverse video (the serial channel) or bold (the console).
  bool lit(int column, int row) const { return reverse(column, row) || bold(column, row); }
  /// Where the cursor stands now, 1-based.
  int cursorColumn() const;
  int cursorRow() const;
  /// Row text (1-based), trailing blanks removed.
  std::string rowText(int row) const;
  /// Row text as UTF-8 (for a UTF-8 screen), a wide character once for its
  /// two cells, trailing blanks removed.
  std::string rowTextUtf8(int row) const;
  /// The whole screen, rows joined with "\n".
  std::string text() const;
  /// Called whenever the emulator answers a query the bytes held (a cursor
  /// report, device attributes, a window title).
  void onAnswer(std::function<void()> answered);

 private:
  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::function<void()> answered_;  ///< see onAnswer
  void listenForAnswers();
};

}  // namespace test_support
