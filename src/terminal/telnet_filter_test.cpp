// Telnet commands never become keys; answers in telnet mode never loop;
// 255 is doubled on the way out.
#include "terminal/telnet_filter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

struct Filtered {
  std::string data;
  std::string answers;
};

Filtered filter(std::string_view bytes, bool telnetMode) {
  TelnetFilter state;
  state.telnetMode = telnetMode;
  Filtered out;
  for (char c : bytes) {
    uint8_t data = 0;
    if (telnetFilterByte(state, static_cast<uint8_t>(c), data, out.answers)) {
      out.data += static_cast<char>(data);
    }
  }
  return out;
}

TEST(TelnetFilter, CommandsAreConsumed) {
  struct Case {
    std::string bytes;
    std::string data;
  };
  const Case cases[] = {
      {"a\xFF\xFB\x20"
       "b",
       "ab"},                                                   // IAC WILL 0x20 (the Space)
      {"\xFF\xFD\x01\xFF\xFC\x18\xFF\xFE\x22q", "q"},           // DO, WONT, DONT
      {"\xFF\xFA\x18\x01\xFF\xF0n", "n"},                       // SB TTYPE SEND SE
      {"\xFF\xFA\x1F\x00\x50\xFF\xFF\x00\x18\xFF\xF0x"s, "x"},  // a 255 inside SB
      {"\xFF\xF1\xFF\xF9\xFF\xF4y", "y"},                       // NOP, GA, IP
      {"\xFF\xFF", "\xFF"},                                     // IAC IAC
      {"\xFF\xFA\x18\xFF\xFB\x01z", "z"},                       // an SB that lost its SE
      {"\r\n\r", "\r\n\r"},  // line ends pass outside telnet mode
  };
  for (const Case& c : cases) {
    Filtered out = filter(c.bytes, false);
    EXPECT_EQ(out.data, c.data);
    EXPECT_EQ(out.answers, "");
  }
  // A subnegotiation that never ends gives the keys back after a while.
  Filtered out = filter("\xFF\xFA" + std::string(MaxSubnegotiation + 9, 'k') + "m", false);
  EXPECT_EQ(out.data, "kkkkkkkkm");
}

TEST(TelnetFilter, TelnetModeAnswersOnceAndFoldsLineEnds) {
  // The client's answers to the opening need no answer; other options are
  // refused or declined once.
  Filtered out =
      filter("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFB\x18\xFF\xFD\x1F\xFF\xFC\x18", true);
  EXPECT_EQ(out.data, "");
  EXPECT_EQ(out.answers, "\xFF\xFE\x18\xFF\xFC\x1F");
  EXPECT_EQ(filter("a\r\0b\r\nc\r"s, true).data, "a\rb\rc\r");
  EXPECT_EQ(filter("\r\r\n", true).data, "\r\r");
}

TEST(TelnetFilter, OpeningAndOutput) {
  EXPECT_EQ(telnetOpening(), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03");
  EXPECT_EQ(telnetEscapeOutput("a\xFF"
                               "b\xFF\xFF"),
            "a\xFF\xFF"
            "b\xFF\xFF\xFF\xFF");
}

}  // namespace
