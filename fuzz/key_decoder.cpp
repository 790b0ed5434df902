// Fuzzes the key decoder with arbitrary byte streams: the keys must not
// depend on when they are taken, a time-out after every byte must give the
// bytes back unchanged, and the decoder's record must stay within bounds.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "terminal/key_decoder.h"

namespace {

using fuzz_support::require;

void checkBounds(const KeyDecoder& d) {
  require(d.heldLength >= 0 && d.heldLength < MaxHeldBytes, "held bytes within the record");
  require(d.stringLength >= 0 && d.stringLength <= MaxStringBytes, "a string within its cap");
  require(d.keyCount >= 0 && d.keyCount <= KeyQueueSize, "key count within the queue");
  require(d.keyHead >= 0 && d.keyHead < KeyQueueSize, "queue head within the queue");
  require(decoderRoom(d) == KeyQueueSize - d.keyCount, "room is what the queue lacks");
  require(decoderHolding(d) == (d.state != DecodeState::Plain), "holding only inside a sequence");
}

void takeOne(KeyDecoder& d, std::string& keys) {
  uint8_t peeked = decoderPeekKey(d);
  uint8_t key = decoderTakeKey(d);
  require(key == peeked, "peek shows the key taken next");
  keys.push_back(static_cast<char>(key));
}

void takeAll(KeyDecoder& d, std::string& keys) {
  while (decoderHasKey(d)) takeOne(d, keys);
}

/// Keys taken as soon as they are there.
std::string decodeEagerly(std::string_view bytes) {
  KeyDecoder d;
  std::string keys;
  for (char b : bytes) {
    decodeByte(d, static_cast<uint8_t>(b));
    checkBounds(d);
    takeAll(d, keys);
  }
  decodeTimeout(d);
  require(!decoderHolding(d), "a time-out ends every sequence");
  takeAll(d, keys);
  return keys;
}

/// Keys left in the queue until it has to make room, as the terminal does
/// when the program is busy, so that the ring wraps.
std::string decodeLazily(std::string_view bytes) {
  KeyDecoder d;
  std::string keys;
  for (char b : bytes) {
    while (decoderRoom(d) < MaxKeysPerStep) takeOne(d, keys);
    decodeByte(d, static_cast<uint8_t>(b));
    checkBounds(d);
  }
  decodeTimeout(d);
  takeAll(d, keys);
  return keys;
}

/// A time-out after every byte: no sequence can complete.
std::string decodeWithTimeouts(std::string_view bytes) {
  KeyDecoder d;
  std::string keys;
  for (char b : bytes) {
    decodeByte(d, static_cast<uint8_t>(b));
    decodeTimeout(d);
    checkBounds(d);
    takeAll(d, keys);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string eager = decodeEagerly(bytes);
  require(decodeLazily(bytes) == eager, "keys do not depend on when they are taken");
  require(decodeWithTimeouts(bytes) == bytes, "timed-out bytes come back as they were");
  if (bytes.find('\x1b') == std::string_view::npos)
    require(eager == bytes, "without ESC every byte is its own key");
  (void)scanCodeOf(bytes);
  return 0;
}
