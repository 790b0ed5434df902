// Fuzzes the encoded-word decoder: the bytes are a header value, decoded for
// every terminal charset; what is shown after the control rule holds no
// control byte, and a value without "=?" is only converted.
#include "text/encoded_words.h"
#include "fuzz_support.h"
#include "terminal/content_filter.h"
#include "text_decoders.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view raw = fuzz_text::textOf(data, size);
  for (TermCharset terminal : fuzz_text::TerminalCharsets) {
    std::string shown = decodeHeaderValue(raw, terminal);
    require(!holdsControlBytes(contentSafeText(shown, terminal), terminal),
            "no control byte shown");
    if (raw.find("=?") == std::string_view::npos) {
      require(shown == convertForTerminal(raw, "", terminal), "plain value only converted");
    }
  }
  return 0;
}
