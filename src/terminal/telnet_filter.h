// Telnet commands in what the caller sends, taken out before the bytes
// become keys: IAC WILL/WONT/DO/DONT option, IAC SB ... IAC SE and every
// other two-byte command are consumed, IAC IAC is the data byte 255. In
// telnet mode (the door on a TCP socket of its own) the filter also answers
// the client's requests and turns CR NUL and CR LF into CR; and what is
// written has every 255 doubled. Pure: bytes in, data bytes and answers out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint8_t TelnetIac = 255;
inline constexpr uint8_t TelnetDont = 254;
inline constexpr uint8_t TelnetDo = 253;
inline constexpr uint8_t TelnetWont = 252;
inline constexpr uint8_t TelnetWill = 251;
inline constexpr uint8_t TelnetSb = 250;
inline constexpr uint8_t TelnetSe = 240;
inline constexpr uint8_t TelnetOptionEcho = 1;
inline constexpr uint8_t TelnetOptionSga = 3;

enum class TelnetState : uint8_t {
  Data,               ///< between commands
  Command,            ///< IAC seen
  Option,             ///< IAC WILL/WONT/DO/DONT seen: the option byte follows
  Subnegotiation,     ///< inside IAC SB ..., waiting for IAC SE
  SubnegotiationIac,  ///< IAC seen inside a subnegotiation
  AfterCr,            ///< telnet mode: CR delivered, a NUL or LF after it is dropped
};

/// One connection's filter.
struct TelnetFilter {
  bool telnetMode = false;  ///< answer requests, CR NUL / CR LF as CR
  TelnetState state = TelnetState::Data;
  uint8_t verb = 0;              ///< WILL/WONT/DO/DONT awaiting its option
  int subnegotiationLength = 0;  ///< bytes of the subnegotiation read so far
};

/// Bytes of one subnegotiation read at most: a longer one has lost its end.
inline constexpr int MaxSubnegotiation = 512;

/// Feeds one received byte. Returns true when it is a data byte (then in
/// `data`); answers to append to the output go to `answers` (telnet mode
/// only).
bool telnetFilterByte(TelnetFilter& filter, uint8_t byte, uint8_t& data, std::string& answers);
/// What the door sends first in telnet mode: IAC WILL ECHO, IAC WILL SGA,
/// IAC DO SGA, so the client types in character mode without local echo.
std::string telnetOpening();
/// The bytes to write for text in telnet mode: every 255 doubled.
std::string telnetEscapeOutput(std::string_view text);
