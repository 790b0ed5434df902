// The charset setting's sources and defaults, and the warning for a value
// that names no charset.
#include "config/terminal_setting.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace {

TEST(TerminalSetting, ValueElseTheChannelsDefault) {
  struct Case {
    const char* value;
    bool console;
    const char* codeset;
    TermCharset charset;
    bool warns;
  };
  const Case cases[] = {
      {"", true, "UTF-8", TermCharset::Utf8, false},
      {"", true, "ANSI_X3.4-1968", TermCharset::EightBit, false},
      {"", true, "ISO-8859-1", TermCharset::EightBit, false},
      {"", false, "UTF-8", TermCharset::EightBit, false},
      {"cp437", true, "UTF-8", TermCharset::Cp437, false},
      {"Latin-1", false, "", TermCharset::Latin1, false},
      {"UTF-8", false, "", TermCharset::Utf8, false},
      {"8bit", true, "UTF-8", TermCharset::EightBit, false},
      {"ebcdic", true, "UTF-8", TermCharset::EightBit, true},
  };
  for (const Case& c : cases) {
    std::string warning = "old";
    EXPECT_EQ(chooseTerminalCharset(c.value, c.console, c.codeset, warning), c.charset) << c.value;
    EXPECT_EQ(!warning.empty(), c.warns) << c.value;
  }
  std::string warning;
  chooseTerminalCharset("ebcdic", false, "", warning);
  EXPECT_EQ(warning, "warning: unknown charset ebcdic (utf-8, cp437, latin-1 or 8bit); using 8bit");
}

TEST(TerminalSetting, TelnetOnASocketUnlessTurnedOff) {
  struct Case {
    const char* value;
    bool socket;
    bool telnet;
  } cases[] = {
      {"", true, true},   {"", false, false},  {"1", false, true},  {"1", true, true},
      {"0", true, false}, {"0", false, false}, {"yes", true, true}, {"yes", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(telnetWanted(c.value, c.socket), c.telnet) << c.value << " " << c.socket;
}

TEST(TerminalSetting, ConsoleCodesetFromTheEnvironment) {
  using test_support::ScopedVariable;
  ScopedVariable all("LC_ALL", std::nullopt), ctype("LC_CTYPE", std::nullopt);
  {
    ScopedVariable lang("LANG", "C.UTF-8");
    EXPECT_EQ(environmentCodeset(), "UTF-8");
  }
  {
    // Named but not installed: the name still tells.
    ScopedVariable lang("LANG", "xx_NOWHERE.utf8");
    EXPECT_EQ(environmentCodeset(), "UTF-8");
  }
  ScopedVariable lang("LANG", "C");
  EXPECT_NE(environmentCodeset(), "UTF-8");
}

}  // namespace
