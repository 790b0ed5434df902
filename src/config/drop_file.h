// Door drop files: what a bulletin-board program tells its door about the
// caller in DOOR32.SYS or DOOR.SYS (the caller's line, name, time left and
// terminal), read into one record at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The caller's line a drop file names.
enum class DropLine : uint8_t {
  Local,   ///< the sysop at the board's console: standard input and output
  Serial,  ///< a serial line: DOOR32.SYS gives its descriptor, DOOR.SYS its COM port
  Telnet,  ///< a telnet socket (DOOR32.SYS), given as an open descriptor
};

struct DropFile {
  DropLine line = DropLine::Local;  ///< the kind of line
  int handle = -1;                  ///< DOOR32.SYS: the line's open descriptor; -1: none
  int16_t port = 0;                 ///< DOOR.SYS: 0 for COM1, 1 for COM2
  std::string alias;                ///< the caller's handle on the board; may be empty
  std::string realName;             ///< the caller's real name; may be empty
  int32_t minutesLeft = 0;          ///< the time left of this call
  int32_t node = 0;                 ///< the board's node number
};

/// The drop file's lines read into drop: DOOR.SYS when the first line names
/// a COM port ("COM1:"), else DOOR32.SYS. False, with the reason in error,
/// for a file too short for its form, a field that is not what its line
/// holds, no caller's name, no time left, or an ASCII-only terminal.
bool parseDropFile(const std::vector<std::string>& lines, DropFile& drop, std::string& error);

/// The Waffle user name of the caller a drop file names: the alias, else the
/// real name, in lower case with every blank as "_".
std::string dropFileUserName(const DropFile& drop);
