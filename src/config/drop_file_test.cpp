// The two drop files read as a board writes them, and the files that are
// refused, each with its reason.
#include "config/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// DOOR32.SYS: comm type, handle, baud, board, record, real name, alias,
/// security, minutes left, emulation, node.
std::vector<std::string> door32(const std::string& comm, const std::string& handle,
                                const std::string& realName, const std::string& alias,
                                const std::string& minutes, const std::string& emulation) {
  return {comm, handle, "38400", "Test BBS", "7", realName, alias, "100", minutes, emulation, "3"};
}

/// DOOR.SYS of `count` lines: the port, node 2, the name, the minutes
/// left, the graphics mode and (from 36 lines on) the alias.
std::vector<std::string> doorSys(const std::string& port, const std::string& name,
                                 const std::string& minutes, const std::string& graphics,
                                 std::size_t count = 52, const std::string& alias = "") {
  std::vector<std::string> lines(52, "X");
  lines[0] = port;
  lines[3] = "2";
  lines[9] = name;
  lines[17] = "600";
  lines[18] = minutes;
  lines[19] = graphics;
  lines[35] = alias;
  lines.resize(count);
  return lines;
}

}  // namespace

TEST(DropFile, ReadsTheCallerOfEitherForm) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    DropLine line;
    int handle;
    int16_t port;
    const char* userName;
    int32_t minutes;
    int32_t node;
  } cases[] = {
      {"DOOR32 telnet", door32("2", "7", "Alice Smith", "Wild Cat", "45", "1"), DropLine::Telnet, 7,
       0, "wild_cat", 45, 3},
      {"DOOR32 local, handle ignored", door32("0", "0", "Alice Smith", "", "10", "1"),
       DropLine::Local, -1, 0, "alice_smith", 10, 3},
      {"DOOR32 serial, blanks around values", door32(" 1 ", "5 ", "Bob", "bob", "30 ", "2"),
       DropLine::Serial, 5, 0, "bob", 30, 3},
      {"DOOR.SYS COM2, the alias of the full form",
       doorSys("COM2:", "Alice Smith", "20", "GR", 52, "Ali"), DropLine::Serial, -1, 1, "ali", 20,
       2},
      {"DOOR.SYS console, 20 lines, no alias", doorSys("COM0:", "Carol Ann", "5", "gr", 20),
       DropLine::Local, -1, 0, "carol_ann", 5, 2},
      {"DOOR.SYS RIP, no colon", doorSys("com1", "Dave", "9", "RIP", 31), DropLine::Serial, -1, 0,
       "dave", 9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFile drop;
    std::string error;
    ASSERT_TRUE(parseDropFile(c.lines, drop, error)) << error;
    EXPECT_EQ(drop.line, c.line);
    EXPECT_EQ(drop.handle, c.handle);
    EXPECT_EQ(drop.port, c.port);
    EXPECT_EQ(dropFileUserName(drop), c.userName);
    EXPECT_EQ(drop.minutesLeft, c.minutes);
    EXPECT_EQ(drop.node, c.node);
  }
}

TEST(DropFile, RefusesBadOrShortFilesWithTheReason) {
  struct Case {
    std::vector<std::string> lines;
    const char* error;
  } cases[] = {
      {{}, "DOOR32.SYS has 0 lines, 11 needed"},
      {{"2", "7", "38400"}, "DOOR32.SYS has 3 lines, 11 needed"},
      {door32("two", "7", "A", "a", "45", "1"), "line 1 (comm type) is not a number"},
      {door32("3", "7", "A", "a", "45", "1"),
       "line 1 (comm type) is 3: 0 local, 1 serial or 2 telnet expected"},
      {door32("2", "-1", "A", "a", "45", "1"), "line 2 (handle) is not a number"},
      {door32("2", "7", "A", "a", "lots", "1"), "line 9 (time left) is not a number"},
      {door32("2", "7", "A", "a", "0", "1"), "the drop file leaves this caller no time"},
      {door32("2", "7", "A", "a", "45", "0"),
       "the caller's terminal shows no ANSI: vantrel's screens need an ANSI terminal"},
      {door32("2", "7", "", " ", "45", "1"),
       "the drop file names no caller (no alias and no real name)"},
      {doorSys("COM1:", "A", "10", "GR", 19), "DOOR.SYS has 19 lines, at least 20 needed"},
      {doorSys("COM9:", "A", "10", "GR"),
       "line 1 (COM port) is COM9: COM0 (local), COM1 or COM2 expected"},
      {doorSys("COM:", "A", "10", "GR"),
       "line 1 (COM port) is COM: COM0 (local), COM1 or COM2 expected"},
      {doorSys("COM1:", "A", "ten", "GR"), "line 19 (time left) is not a number"},
      {doorSys("COM1:", "A", "10", "NG"),
       "the caller's terminal shows no ANSI: vantrel's screens need an ANSI terminal"},
      {doorSys("COM1:", "A", "10", "7E"),
       "the caller's terminal shows no ANSI: vantrel's screens need an ANSI terminal"},
      {doorSys("COM1:", "A", "10", "XX"),
       "line 20 (graphics mode) is XX: GR, RIP, NG or 7E expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    DropFile drop;
    std::string error;
    EXPECT_FALSE(parseDropFile(c.lines, drop, error));
    EXPECT_EQ(error, c.error);
  }
}
