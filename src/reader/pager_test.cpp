#include "reader/pager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Pager, DisplayLineCutsTrailingBlanksAndLongLines) {
  const std::string x78(78, 'x');
  const std::string x79(79, 'x');
  const std::string x80(80, 'x');
  struct Case {
    std::string line;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {" \t ", ""},
      {"text  \t\t ", "text"},
      {"  indented", "  indented"},
      {"a\tb", "a       b"},            // tabs go to the next multiple of 8
      {"\x1b]0;x\x07\x9b", "?]0;x??"},  // controls become stand-ins
      {x79, x79},                       // 79 characters fit
      {x79 + "   \t", x79},             // blanks past them do not count
      {x80, x78 + "<"},                 // 80 never reach the 80th column
      {x80 + " \t", x78 + "<"},
      {std::string(255, 'y'), std::string(78, 'y') + "<"},
      {x78 + "\t\tz", x78 + "<"},
      {"1234567\t" + std::string(72, 'x'), "1234567 " + std::string(70, 'x') + "<"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(displayLine(c.line, TermCharset::EightBit), c.shown)
        << "line of " << c.line.size() << " characters";
  }
  // On UTF-8 the width is in cells and a cut keeps whole characters.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xe6\x97\xa5";
  EXPECT_EQ(displayLine(wide, TermCharset::Utf8), wide.substr(0, 39 * 3) + "<");
  EXPECT_EQ(displayLine("J\xc3\xb6rg\t|", TermCharset::Utf8), "J\xc3\xb6rg    |");
}

}  // namespace
