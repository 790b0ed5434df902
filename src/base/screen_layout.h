// The screen's layout: its rows and where each screen puts its lines. The
// door's is the 24-row one; the console's is the 25-row one on a window that
// tall, else the door's (the terminal chooses once, when the console opens).
#pragma once

/// The rows every screen draws on, all set by the screen's height.
struct ScreenLayout {
  int rows;       ///< rows of the screen; a page's cursor waits on the last
  int pageSize;   ///< articles or groups a selection or group-list page lists
  int pagerPage;  ///< lines of a pager page
  int pagerStep;  ///< lines Space moves the pager on
  int promptRow;  ///< row of the one-key and one-line prompts
  int statusRow;  ///< row of the selection screen's status line
  int endRow;     ///< row where the cursor is left when the program ends
};

/// The layout of a screen of `rows` rows: five rows go to the titles, the
/// prompt and the status line, two to the pager's prompt row and the last.
constexpr ScreenLayout layoutOfRows(int rows) {
  return ScreenLayout{rows, rows - 5, rows - 2, rows - 4, rows - 2, rows - 1, rows - 2};
}

/// The door's screen, and the console's on a window that has the room.
inline constexpr ScreenLayout DoorLayout = layoutOfRows(24);
inline constexpr ScreenLayout ConsoleLayout = layoutOfRows(25);
/// The most lines a selection or group-list page has, in either layout.
inline constexpr int PageRoom = ConsoleLayout.pageSize;
