// Fuzzes the reading of a typed Message-ID: whatever the bytes, an accepted
// one is "<", printable ASCII with no bracket or blank and an "@" inside
// with text on both sides, ">", at most 250 octets, and reads as itself
// again; a refused one leaves the result untouched and says why.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "news/message_id.h"

namespace {

using fuzz_support::require;

/// True when every byte is printable ASCII other than a blank or a bracket.
bool plainBytes(std::string_view core) {
  for (const char c : core)
    if (c <= ' ' || c > '~' || c == '<' || c == '>') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  std::string id = "unchanged";
  std::string problem;
  if (!parseMessageId(typed, id, problem)) {
    require(id == "unchanged", "a refused text leaves the result as it was");
    require(!problem.empty(), "a refused text is refused with a reason");
    return 0;
  }
  require(id.size() >= 5 && id.size() <= MaxMessageIdOctets, "an accepted id is 5 to 250 octets");
  require(id.front() == '<' && id.back() == '>', "an accepted id is bracketed");
  const std::string_view core = std::string_view(id).substr(1, id.size() - 2);
  require(plainBytes(core), "an accepted id holds only printable ASCII, no blank or bracket");
  const std::size_t at = core.find('@');
  require(at != std::string_view::npos && at > 0 && at + 1 < core.size(),
          "an accepted id has text on both sides of an @");
  std::string again;
  require(parseMessageId(id, again, problem) && again == id, "an accepted id reads as itself");
  return 0;
}
