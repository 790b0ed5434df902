// A Message-ID as a caller types it, checked before it goes anywhere: with
// or without its angle brackets, and refused (with the reason) when it
// could not be one (RFC 5536 section 3.1.3, RFC 3977 section 3.6), so
// that nothing but a well-formed "<left@right>" ever reaches the server.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The most octets a Message-ID has, its angle brackets counted.
inline constexpr std::size_t MaxMessageIdOctets = 250;

/// Reads a typed Message-ID: blanks at its ends are dropped and the angle
/// brackets added when both are missing. False, with `problem` saying why
/// ("it holds a space"), for an empty one, a lone bracket, a control
/// character, a space, an 8-bit byte, a bracket inside, no "@" with text on
/// either side, or more than MaxMessageIdOctets octets in all.
bool parseMessageId(std::string_view typed, std::string& id, std::string& problem);
