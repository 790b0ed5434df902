// The answers in telnet mode keep to RFC 854's rule that a request for the
// state already in force is not answered, so no two ends ever loop: the door
// has offered ECHO and SUPPRESS-GO-AHEAD and asked for SUPPRESS-GO-AHEAD, so
// DO/DONT of those and WILL/WONT SGA are taken as the client's answers; any
// other option the client offers is refused (DONT), any it asks for is
// declined (WONT), and WONT/DONT of it need no answer.
#include "terminal/telnet_filter.h"

namespace {

bool isVerb(uint8_t byte) { return byte >= TelnetWill && byte <= TelnetDont; }

void appendCommand(std::string& answers, uint8_t verb, uint8_t option) {
  answers += static_cast<char>(TelnetIac);
  answers += static_cast<char>(verb);
  answers += static_cast<char>(option);
}

/// The answer to a client's negotiation, in telnet mode.
void answerNegotiation(uint8_t verb, uint8_t option, std::string& answers) {
  bool ours = option == TelnetOptionEcho || option == TelnetOptionSga;
  if (verb == TelnetDo && !ours) appendCommand(answers, TelnetWont, option);
  if (verb == TelnetWill && option != TelnetOptionSga) appendCommand(answers, TelnetDont, option);
}

}  // namespace

bool telnetFilterByte(TelnetFilter& filter, uint8_t byte, uint8_t& data, std::string& answers) {
  switch (filter.state) {
    case TelnetState::AfterCr:
      filter.state = TelnetState::Data;
      if (byte == 0 || byte == '\n') return false;
      [[fallthrough]];
    case TelnetState::Data:
      if (byte == TelnetIac) {
        filter.state = TelnetState::Command;
        return false;
      }
      if (byte == '\r' && filter.telnetMode) filter.state = TelnetState::AfterCr;
      data = byte;
      return true;
    case TelnetState::Command:
      filter.state = TelnetState::Data;
      if (byte == TelnetIac) {
        data = byte;
        return true;
      }
      if (isVerb(byte)) {
        filter.verb = byte;
        filter.state = TelnetState::Option;
      } else if (byte == TelnetSb) {
        filter.state = TelnetState::Subnegotiation;
        filter.subnegotiationLength = 0;
      }
      return false;
    case TelnetState::Option:
      filter.state = TelnetState::Data;
      if (filter.telnetMode) answerNegotiation(filter.verb, byte, answers);
      return false;
    case TelnetState::Subnegotiation:
      // A subnegotiation that never ends must not swallow every key.
      if (byte == TelnetIac) {
        filter.state = TelnetState::SubnegotiationIac;
      } else if (++filter.subnegotiationLength > MaxSubnegotiation) {
        filter.state = TelnetState::Data;
      }
      return false;
    case TelnetState::SubnegotiationIac:
      // IAC SE ends it and IAC IAC is a 255 inside it; any other command
      // ends a subnegotiation that lost its SE and is read as itself.
      if (byte == TelnetIac) {
        filter.state = TelnetState::Subnegotiation;
        return false;
      }
      filter.state = TelnetState::Command;
      if (byte == TelnetSe) {
        filter.state = TelnetState::Data;
        return false;
      }
      return telnetFilterByte(filter, byte, data, answers);
  }
  return false;
}

std::string telnetOpening() {
  std::string opening;
  appendCommand(opening, TelnetWill, TelnetOptionEcho);
  appendCommand(opening, TelnetWill, TelnetOptionSga);
  appendCommand(opening, TelnetDo, TelnetOptionSga);
  return opening;
}

std::string telnetEscapeOutput(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (static_cast<uint8_t>(c) == TelnetIac) out += c;
  }
  return out;
}
