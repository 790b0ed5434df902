// Fuzzes the readings of numbers out of text: Date: values into sort keys,
// and the three number grammars (16-bit, article numbers, file names).
#include <cstdint>
#include <cstring>
#include <string>

#include "base/string_utils.h"
#include "fuzz_support.h"
#include "scan/article_date.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  ShortString<8> key = dateKeyOf(text);
  require(key.length <= 8, "date key cut to 8");
  if (text.empty()) require(key.view() == NoDateKey, "no date sorts last");
  std::string rest = text;
  int16_t taken = takeNumber(rest);
  require(rest.size() <= text.size(), "takeNumber only removes");
  (void)taken;
  int16_t month = monthNumber(text.substr(0, 3));
  require(month >= 1 && month <= 12, "month in 1..12");

  // The 16-bit reading is the article-number reading cut to 16 bits,
  // whenever the text spells a number of 32 bits.
  int32_t articleNumber = textToArticleNumber(text);
  int16_t shortNumber = textToInt(text);
  if (articleNumber != 0)
    require(shortNumber == static_cast<int16_t>(static_cast<uint16_t>(articleNumber & 0xFFFF)),
            "textToInt is textToArticleNumber cut to 16 bits");
  int32_t fileNumber = fileNameNumber(text);
  require(fileNumber >= 0, "a file name number is never negative");

  // Any number the program writes reads back as itself.
  if (size >= 4) {
    int32_t n = 0;
    std::memcpy(&n, data, sizeof n);
    const std::string written = intToText(n);
    if (n != INT32_MIN) require(textToArticleNumber(written) == n, "article number round trip");
    require(textToInt(written) == static_cast<int16_t>(static_cast<uint16_t>(n & 0xFFFF)),
            "16-bit reading of written text");
    if (n >= 0) require(fileNameNumber(written) == n, "file name number round trip");
  }
  return 0;
}
