// The two drop files, one field per line (CR LF or LF ends, blanks around a
// value ignored).
//
// DOOR32.SYS, 11 lines:
//    1 comm type: 0 local, 1 serial, 2 telnet
//    2 the line's handle: an open descriptor the door inherits (0 when local)
//    3 baud rate              4 the board's name       5 the user's record number
//    6 real name              7 alias (handle)         8 security level
//    9 time left in minutes  10 emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics
//   11 node number
//
// DOOR.SYS, 52 lines in its full form; older boards write the first 20 or 31.
// The lines read here:
//    1 the COM port, "COM0:" for the local console    4 node number
//   10 the user's full name                           19 time left in minutes
//   20 graphics mode: "GR" ANSI, "RIP", "NG" or "7E" text only
//   36 alias (the full form only)
#include "config/drop_file.h"

#include <charconv>
#include <string_view>

#include "base/string_utils.h"

namespace {

constexpr std::size_t Door32Lines = 11;
constexpr std::size_t DoorSysLines = 20;
constexpr std::size_t DoorSysAliasLine = 36;

/// A whole number of up to nine digits; false for anything else.
bool readNumber(std::string_view text, int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  return result == std::errc() && end == text.data() + text.size() && value >= 0;
}

/// Line n (1-based), blanks around it removed.
std::string field(const std::vector<std::string>& lines, std::size_t n) {
  return n <= lines.size() ? trimBoth(lines[n - 1]) : std::string();
}

bool numberField(const std::vector<std::string>& lines, std::size_t n, const char* what,
                 int32_t& value, std::string& error) {
  if (readNumber(field(lines, n), value)) return true;
  error = "line " + std::to_string(n) + " (" + what + ") is not a number";
  return false;
}

constexpr const char* AnsiNeeded =
    "the caller's terminal shows no ANSI: vantrel's screens need an ANSI terminal";

bool parseDoor32(const std::vector<std::string>& lines, DropFile& drop, std::string& error) {
  if (lines.size() < Door32Lines) {
    error = "DOOR32.SYS has " + std::to_string(lines.size()) + " lines, " +
            std::to_string(Door32Lines) + " needed";
    return false;
  }
  int32_t commType = 0, handle = 0, emulation = 0;
  if (!numberField(lines, 1, "comm type", commType, error) ||
      !numberField(lines, 2, "handle", handle, error) ||
      !numberField(lines, 9, "time left", drop.minutesLeft, error) ||
      !numberField(lines, 10, "emulation", emulation, error) ||
      !numberField(lines, 11, "node", drop.node, error))
    return false;
  if (commType > 2) {
    error = "line 1 (comm type) is " + std::to_string(commType) +
            ": 0 local, 1 serial or 2 telnet expected";
    return false;
  }
  if (emulation == 0) {
    error = AnsiNeeded;
    return false;
  }
  drop.line = commType == 0 ? DropLine::Local : commType == 1 ? DropLine::Serial : DropLine::Telnet;
  drop.handle = commType == 0 ? -1 : handle;
  drop.realName = field(lines, 6);
  drop.alias = field(lines, 7);
  return true;
}

bool parseDoorSys(const std::vector<std::string>& lines, DropFile& drop, std::string& error) {
  if (lines.size() < DoorSysLines) {
    error = "DOOR.SYS has " + std::to_string(lines.size()) + " lines, at least " +
            std::to_string(DoorSysLines) + " needed";
    return false;
  }
  std::string port = field(lines, 1);
  if (!port.empty() && port.back() == ':') port.pop_back();
  int32_t number = 0;
  if (!readNumber(std::string_view(port).substr(3), number) || number > 2) {
    error = "line 1 (COM port) is " + port + ": COM0 (local), COM1 or COM2 expected";
    return false;
  }
  if (!numberField(lines, 4, "node", drop.node, error) ||
      !numberField(lines, 19, "time left", drop.minutesLeft, error))
    return false;
  const std::string graphics = field(lines, 20);
  auto is = [&graphics](std::string_view mode) { return equalsIgnoringCase(graphics, mode); };
  if (!is("GR") && !is("RIP")) {
    error = is("NG") || is("7E")
                ? std::string(AnsiNeeded)
                : "line 20 (graphics mode) is " + graphics + ": GR, RIP, NG or 7E expected";
    return false;
  }
  drop.line = number == 0 ? DropLine::Local : DropLine::Serial;
  drop.port = static_cast<int16_t>(number == 0 ? 0 : number - 1);
  drop.realName = field(lines, 10);
  drop.alias = field(lines, DoorSysAliasLine);
  return true;
}

}  // namespace

bool parseDropFile(const std::vector<std::string>& lines, DropFile& drop, std::string& error) {
  drop = DropFile{};
  const std::string first = field(lines, 1);
  const bool doorSys = equalsIgnoringCase(std::string_view(first).substr(0, 3), "COM");
  if (!(doorSys ? parseDoorSys(lines, drop, error) : parseDoor32(lines, drop, error))) return false;
  if (drop.alias.empty() && drop.realName.empty()) {
    error = "the drop file names no caller (no alias and no real name)";
    return false;
  }
  if (drop.minutesLeft < 1) {
    error = "the drop file leaves this caller no time";
    return false;
  }
  return true;
}

std::string dropFileUserName(const DropFile& drop) {
  std::string name = lowerCase(drop.alias.empty() ? drop.realName : drop.alias);
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}
