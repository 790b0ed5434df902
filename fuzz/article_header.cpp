// Fuzzes the article header reader: the bytes are an article file, every
// header the program asks for is looked up in it, and the From:-style value
// parts are taken from each value found.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "scan/article_header.h"

namespace {

using fuzz_support::require;

constexpr const char* HeaderNames[] = {
    "subject:", "from:", "newsgroups:", "references:", "date:", "message-id:", "reply-to:"};

/// The parts of a From:-style value, each no longer than the value itself.
void takeApart(const std::string& value) {
  require(addressOf(value).size() <= value.size(), "address within the value");
  require(personalNameOf(value).size() <= value.size(), "personal name within the value");
  ShortString<20> author = authorText(value);
  require(author.length <= 20, "author text cut to 20");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz_support::scratchPath("spool/article");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_support::writeFile(path, bytes);
  clearHeaderCache();

  for (const char* name : HeaderNames) {
    const FoundHeader header = findHeader(path, name);
    require(headerCache.cachedPath.view() == path, "a readable article reads");
    require(header.found || header.value.empty(), "a header not found has no value");
    const std::string& value = header.value;
    require(value.size() <= MaxText, "header value cut to 255");
    require(value.find_first_of("\r\n") == std::string::npos, "value holds no line end");
    takeApart(value);
  }
  // A second request for the same file is served from the cache and must
  // give what a fresh read gives.
  const FoundHeader cachedSubject = findHeader(path, "subject:");
  clearHeaderCache();
  const FoundHeader freshSubject = findHeader(path, "subject:");
  require(freshSubject.found == cachedSubject.found && freshSubject.value == cachedSubject.value,
          "cached and fresh reads agree");

  int16_t depth = -1;
  referencesDepth(path, depth);
  require(depth == -1 || depth > 0, "references depth is a count of \"<\"");

  // The raw bytes as a value: the parts must cope with any text.
  takeApart(bytes.substr(0, MaxText));
  return 0;
}
