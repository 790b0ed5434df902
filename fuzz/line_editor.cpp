// Fuzzes the two line editors (the serial one and the console's) through the
// terminal itself: the bytes after the first are keys on standard input, and
// every line they hold is read. The first byte's low bit picks the console.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal.h"

namespace {

using fuzz_support::require;

/// Lines the keys hold: the keys that end a line, counted as the terminal
/// will decode them, up to the end of input, which ends what is held as a
/// time-out does (an Enter inside a terminal's answer string is no key).
/// Reading one line more would meet the end of input, which ends the
/// program.
int linesIn(std::string_view bytes, bool console) {
  KeyDecoder d;
  int lines = 0;
  auto countKeys = [&] {
    while (decoderHasKey(d)) {
      uint8_t key = decoderTakeKey(d);
      if (key == 13 || (console && key == 10)) ++lines;
    }
  };
  for (char b : bytes) {
    decodeByte(d, static_cast<uint8_t>(b));
    countKeys();
  }
  decodeTimeout(d);
  countKeys();
  require(!decoderHolding(d), "the end of input ends any sequence");
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silenceStandardOutput();
  fuzz_support::useStandardChannel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool console = (data[0] & 1) != 0;
  // An Enter at the end: the last line is finished unless a terminal's
  // answer string is still open.
  std::string keys(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!console) keys += fuzz_support::closeTelnetCommand(keys);
  keys += '\r';
  // The serial channel takes telnet commands out before decoding keys.
  const int lines = linesIn(console ? keys : fuzz_support::telnetFiltered(keys), console);

  termCloseChannel();
  fuzz_support::setStandardInput(keys);
  termOpenChannel(console, 0);
  for (int i = 0; i < lines; ++i) {
    std::string line = termReadLine();
    require(line.size() <= (console ? 126u : 250u), "line within the editor's length");
    for (char c : line) {
      const auto u = static_cast<unsigned char>(c);
      require(u >= 32 && u <= (console ? 126 : 127), "only printable keys are kept");
    }
  }
  return 0;
}
