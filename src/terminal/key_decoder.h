// Turns the bytes a terminal sends into the program's keys: plain bytes pass
// through, an escape sequence (ESC "[" ... or ESC "O" ...) becomes one
// special key, delivered as 0 and then 128 + its PC scan code, and a string
// the terminal sends as an answer (DCS, OSC, APC, PM, SOS) is no key at all.
// Pure: bytes in, keys out, so that it can be tested and fuzzed without a
// terminal.
#pragma once

#include <cstdint>
#include <string_view>

/// Longest escape sequence kept while it is being read (ESC included); the
/// rest of a longer CSI sequence is counted, not kept, up to MaxStringBytes.
inline constexpr int MaxHeldBytes = 16;
/// Keys the decoder can hold before they are taken.
inline constexpr int KeyQueueSize = 64;
/// Most keys that one decodeByte or decodeTimeout call can add.
inline constexpr int MaxKeysPerStep = MaxHeldBytes + 1;

/// Longest terminal string (DCS, OSC, APC, PM, SOS: ESC "P", "]", "_", "^"
/// or "X", up to ST or BEL) passed over as one answer; past it the string is
/// given up, what it held is dropped and the bytes after it are keys again.
inline constexpr int MaxStringBytes = 4096;

/// Scan code of a key whose sequence is complete but not in the table.
inline constexpr uint8_t UnknownScanCode = 0;

enum class DecodeState : uint8_t {
  Plain,      ///< between keys
  Escape,     ///< ESC seen
  Csi,        ///< ESC "[" and its parameter bytes seen
  LinuxFKey,  ///< ESC "[" "[" seen (linux console F1-F5)
  Ss3,        ///< ESC "O" and its parameter bytes seen
  String,     ///< inside a terminal string: nothing is a key until it ends
  StringEsc,  ///< ESC seen inside a terminal string: "\" ends it (ST)
};

/// One decoder's state: the partial sequence and the keys not yet taken.
struct KeyDecoder {
  DecodeState state = DecodeState::Plain;
  uint8_t held[MaxHeldBytes] = {};  ///< bytes of the sequence being read
  int heldLength = 0;
  int stringLength = 0;             ///< bytes of a string, or of a long CSI, not held
  uint8_t keys[KeyQueueSize] = {};  ///< ring of decoded keys
  int keyHead = 0;                  ///< index of the oldest key
  int keyCount = 0;
};

/// Feeds one received byte. The caller makes sure decoderRoom is at least
/// MaxKeysPerStep first.
void decodeByte(KeyDecoder& decoder, uint8_t byte);
/// Tells the decoder that nothing followed in time: a held ESC is key 27,
/// the bytes of a cut sequence are delivered as they came, and a terminal
/// string left open ends there, no key.
void decodeTimeout(KeyDecoder& decoder);
/// True while a partial sequence or a terminal string waits for more bytes
/// (or a time-out).
bool decoderHolding(const KeyDecoder& decoder);
/// True inside a terminal string, whose bytes may come slower than a key's.
bool decoderInString(const KeyDecoder& decoder);
/// True when a decoded key waits.
bool decoderHasKey(const KeyDecoder& decoder);
/// Takes the oldest decoded key; 0 when there is none (check decoderHasKey).
uint8_t decoderTakeKey(KeyDecoder& decoder);
/// The oldest decoded key without taking it; 0 when there is none.
uint8_t decoderPeekKey(const KeyDecoder& decoder);
/// Keys that can still be added before the queue is full.
int decoderRoom(const KeyDecoder& decoder);

/// The scan code of a complete sequence given without its ESC ("[A", "OQ",
/// "[6~", "[[B"); UnknownScanCode when the table does not hold it.
uint8_t scanCodeOf(std::string_view sequence);
