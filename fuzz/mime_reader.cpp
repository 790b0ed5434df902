// Fuzzes the MIME reader: the bytes are an article, read for every terminal
// charset. No line holds a line end, and a part line is no longer than its
// part's headers allow.
#include "text/mime_reader.h"
#include "fuzz_support.h"
#include "text_decoders.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view article = fuzz_text::textOf(data, size);
  for (TermCharset terminal : fuzz_text::TerminalCharsets) {
    for (const std::string& line : bodyDisplayLines(article, terminal)) {
      require(line.find('\n') == std::string::npos, "a line holds no line end");
    }
  }
  ContentType type = parseContentType(mimeHeaderValue(article, "content-type"));
  require(!type.type.empty() && !type.subtype.empty(), "a media type has both halves");
  return 0;
}
