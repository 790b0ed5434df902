// The line handed to a child, driven in a child process
// (support/terminal_child.h): the descriptors the child takes and what the
// relay does to its bytes on each channel.
#include "terminal/terminal_handover.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/terminal_child.h"
#include "terminal/terminal.h"

using namespace test_support::terminal_child;

namespace {

/// The bytes as decimal numbers, each followed by a blank.
std::string codes(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) text += std::to_string(c) + " ";
  return text;
}

/// Whether the child starts telnet mode first (set before the fork).
bool telnetFirst = false;

/// Writes what the coding makes of the caller's "a", DO TERMINAL-TYPE, "b"
/// (the keys, then the answers) and of the child's "x" and 255, then the
/// channel's descriptors.
void writeCoding() {
  if (telnetFirst) termStartTelnet();
  const ChannelCoding coding = termChannelCoding();
  std::string answers;
  const std::string keys = coding.fromCaller(
      "a\xff\xfd\x18"
      "b",
      answers);
  termWrite("[", codes(keys), "|", codes(answers), "|", codes(coding.toCaller("x\xff")), "]");
  const ChannelFds fds = termChannelFds();
  termWrite(fds.inFd, " ", fds.outFd, fds.isTerminal ? " terminal" : " no terminal");
}

}  // namespace

TEST(TerminalHandover, ChildBytesAreCodedAsTheChannelCodesItsOwn) {
  struct Case {
    bool localMode;
    bool telnet;
    std::string expected;
  } cases[] = {
      // The serial channel takes telnet commands out; it answers them and
      // doubles 255 only in telnet mode.
      {false, false, "[97 98 ||120 255 ]0 1 no terminal"},
      {false, true,
       "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03[97 98 |255 252 24 |120 255 255 ]0 1 no terminal"},
      // The console hands every byte over as it is.
      {true, false, "[97 255 253 24 98 ||120 255 ]0 1 no terminal"},
  };
  for (const Case& c : cases) {
    telnetFirst = c.telnet;
    ChannelSetup setup;
    setup.localMode = c.localMode;
    const Outcome outcome = run(setup, "", writeCoding);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, c.expected) << c.localMode << c.telnet;
  }
}
