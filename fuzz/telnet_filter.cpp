// Fuzzes the telnet filter: the bytes are what a caller's client sends. No
// more data comes out than went in, answers are whole refusals, and what
// the door writes (255 doubled) reads back as itself.
#include <string>

#include "fuzz_support.h"
#include "terminal/telnet_filter.h"
#include "text_decoders.h"

using fuzz_support::require;

namespace {

std::string filtered(std::string_view bytes, bool telnetMode, std::string& answers) {
  TelnetFilter filter;
  filter.telnetMode = telnetMode;
  std::string data;
  for (char c : bytes) {
    uint8_t byte = 0;
    if (telnetFilterByte(filter, static_cast<uint8_t>(c), byte, answers))
      data += static_cast<char>(byte);
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz_text::textOf(data, size);
  for (bool telnetMode : {false, true}) {
    std::string answers;
    std::string keys = filtered(bytes, telnetMode, answers);
    require(keys.size() <= bytes.size(), "no more data than came in");
    require(telnetMode || answers.empty(), "answers only in telnet mode");
    require(answers.size() % 3 == 0, "answers are whole commands");
    for (size_t i = 0; i < answers.size(); i += 3) {
      uint8_t verb = static_cast<uint8_t>(answers[i + 1]);
      require(static_cast<uint8_t>(answers[i]) == TelnetIac &&
                  (verb == TelnetWont || verb == TelnetDont),
              "answers only refuse");
    }
    std::string none;
    require(filtered(telnetEscapeOutput(bytes), false, none) == bytes, "doubled 255s read back");
  }
  return 0;
}
