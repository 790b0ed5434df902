// Handing the caller's line to a child on Linux: the modes restored while
// it runs, and on the serial channel its bytes coded as the channel's own are
// (telnet commands taken out of the caller's bytes, 255 doubled on the way
// out in telnet mode).
#include "terminal/terminal_handover.h"

#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/telnet_filter.h"
#include "terminal/terminal_channel.h"

using namespace terminal_detail;

namespace {

// The caller's bytes for a child: telnet commands out (the serial channel),
// answered in telnet mode.
std::string fromCallerForChild(std::string_view bytes, std::string& answers) {
  if (term.kind != ChannelKind::Serial) return std::string(bytes);
  std::string data;
  for (char c : bytes) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (telnetFilterByte(term.telnet, byte, byte, answers)) data += static_cast<char>(byte);
  }
  return data;
}

// A child's output for the caller's line: every 255 doubled in telnet mode.
std::string toCallerFromChild(std::string_view bytes) {
  if (needsTelnetEscape(bytes)) return telnetEscapeOutput(bytes);
  return std::string(bytes);
}

}  // namespace

void termSuspend() {
  flushOutput();
  leaveRawModes();
}

void termResume() { reenterRawModes(); }

int termChildFd() { return term.deviceFd; }

ChannelFds termChannelFds() {
  ensureOpen();
  ChannelFds fds;
  fds.inFd = term.inFd;
  fds.outFd = term.outFd;
  fds.isTerminal = term.inFd >= 0 && term.outFd >= 0 && isatty(term.inFd) && isatty(term.outFd);
  return fds;
}

ChannelCoding termChannelCoding() {
  ChannelCoding coding;
  coding.fromCaller = fromCallerForChild;
  coding.toCaller = toCallerFromChild;
  return coding;
}

void termLineDropped() { hangUp(); }
