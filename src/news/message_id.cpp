// Checking a typed Message-ID: the brackets settled first, then each byte of
// what they enclose, then the "@" and the length.
#include "news/message_id.h"

#include "base/string_utils.h"

namespace {

/// Why the bytes between the brackets cannot be a Message-ID's; empty when
/// each is a printable ASCII character other than a bracket.
std::string_view badByte(std::string_view core) {
  for (const char c : core) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return "it holds a control character";
    if (byte == ' ') return "it holds a space";
    if (byte >= 0x80) return "it holds a character that is not ASCII";
    if (c == '<' || c == '>') return "it holds a < or > inside";
  }
  return {};
}

}  // namespace

bool parseMessageId(std::string_view typed, std::string& id, std::string& problem) {
  const std::string text = trimBoth(typed);
  std::string_view core = text;
  const bool opens = core.starts_with('<');
  const bool closes = core.size() > (opens ? 1U : 0U) && core.ends_with('>');
  if (opens != closes) {
    problem = opens ? "its < has no >" : "its > has no <";
    return false;
  }
  if (opens) core = core.substr(1, core.size() - 2);
  const std::size_t at = core.find('@');
  if (core.empty())
    problem = "it is empty";
  else if (const std::string_view bad = badByte(core); !bad.empty())
    problem = bad;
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
