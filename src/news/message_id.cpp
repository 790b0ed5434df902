// Checking a typed Message-ID: each byte first, then the brackets, then
// what they enclose, its "@" and its length.
#include "news/message_id.h"

#include "base/string_utils.h"

namespace {

/// Why a byte of the text cannot be in a Message-ID; empty when each is a
/// printable ASCII character.
std::string_view badByte(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return "it holds a control character";
    if (byte == ' ') return "it holds a space";
    if (byte >= 0x80) return "it holds a character that is not ASCII";
  }
  return {};
}

}  // namespace

bool parseMessageId(std::string_view typed, std::string& id, std::string& problem) {
  const std::string text = trimBoth(typed);
  std::string_view core = text;
  const bool opens = core.starts_with('<');
  const bool closes = core.size() > (opens ? 1U : 0U) && core.ends_with('>');
  if (opens && closes) core = core.substr(1, core.size() - 2);
  const std::size_t at = core.find('@');
  if (const std::string_view bad = badByte(text); !bad.empty())
    problem = bad;
  else if (opens != closes)
    problem = opens ? "its < has no >" : "its > has no <";
  else if (core.empty())
    problem = "it is empty";
  else if (core.find_first_of("<>") != std::string_view::npos)
    problem = "it holds a < or > inside";
  else if (at == std::string_view::npos)
    problem = "it has no @";
  else if (at == 0 || at + 1 == core.size())
    problem = "it needs text before and after its @";
  else if (core.size() + 2 > MaxMessageIdOctets)
    problem = "it is longer than " + std::to_string(MaxMessageIdOctets) + " characters";
  else {
    id = "<" + std::string(core) + ">";
    return true;
  }
  return false;
}
