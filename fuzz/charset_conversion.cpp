// Fuzzes the charset conversion, the cell counting and the control rule:
// the first byte picks the article's charset, the rest is its text. After
// the rule no control byte is left, the stand-ins keep one cell per
// character, cuts end between whole characters, and tabs are gone.
#include "fuzz_support.h"
#include "terminal/content_filter.h"
#include "text/cell_width.h"
#include "text_decoders.h"

using fuzz_support::require;

namespace {

constexpr const char* Charsets[] = {"",       "UTF-8",       "ISO-8859-1", "WINDOWS-1252",
                                    "IBM437", "ISO-2022-JP", "SHIFT_JIS",  "UTF-16",
                                    "KOI8-R", "us-ascii",    "x-unknown",  "UTF-7"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* charset = Charsets[data[0] % std::size(Charsets)];
  std::string_view text = fuzz_text::textOf(data + 1, size - 1);
  for (TermCharset terminal : fuzz_text::TerminalCharsets) {
    std::string converted = convertForTerminal(text, charset, terminal);
    std::string safe = contentSafeText(converted, terminal);
    require(!holdsControlBytes(safe, terminal), "no control byte after the rule");
    if (terminal == TermCharset::Utf8) {
      require(isValidUtf8(safe), "UTF-8 terminal gets well-formed UTF-8");
    } else {
      require(safe.size() == converted.size(), "one byte per byte on a single-byte terminal");
    }
    int cells = cellsOf(safe, terminal);
    for (int width : {0, 1, 20, 79}) {
      std::string_view cut = fitCells(safe, width, terminal);
      require(safe.compare(0, cut.size(), cut) == 0, "a cut is a start of the text");
      require(cellsOf(cut, terminal) <= width, "a cut fits");
      require(cells <= width || cellsOf(cut, terminal) >= width - 1,
              "a cut leaves at most one cell");
      if (terminal == TermCharset::Utf8) require(isValidUtf8(cut), "a cut ends between characters");
    }
    require(expandTabs(converted, terminal).find('\t') == std::string::npos, "tabs expanded");
  }
  return 0;
}
