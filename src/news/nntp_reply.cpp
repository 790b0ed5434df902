// Takes NNTP replies apart (RFC 3977).
//
// A status line is three digits, then a blank and text, or nothing more:
//   211 1234 3000234 3002322 misc.test
// A multi-line block follows some status lines; each of its lines ends with
// CR LF, a line that begins with "." has one more "." in front, and the block
// ends with a line holding "." alone. An overview line is tab-separated:
//   number TAB Subject TAB From TAB Date TAB Message-ID TAB References TAB
//   :bytes TAB :lines [TAB more fields]
// A LIST ACTIVE line is the group, its highest and lowest numbers and its
// status, separated by one blank each:
//   misc.test 3002322 3000234 y
#include "news/nntp_reply.h"

#include <utility>
#include <vector>

#include "base/group_name.h"
#include "base/string_utils.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The text split at one separator character, at most `limit` parts (the
/// last one keeps the rest).
std::vector<std::string_view> splitFields(std::string_view text, char separator,
                                          std::size_t limit) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (fields.size() + 1 < limit) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) break;
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

/// The words of a text split at runs of blanks, empty words left out.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) found.push_back(text.substr(start, i - start));
  }
  return found;
}

/// True when the text may be a group's name: a plain Usenet name, not too long.
bool isGroupName(std::string_view name) {
  return name.size() <= MaxGroupNameOctets && isPlainGroupName(name);
}

}  // namespace

bool parseStatusLine(std::string_view line, NntpStatus& status) {
  if (line.size() + 2 > MaxStatusLineOctets || line.size() < 3) return false;
  if (line[0] < '1' || line[0] > '5' || !isDigit(line[1]) || !isDigit(line[2])) return false;
  if (line.size() > 3 && line[3] != ' ') return false;
  status.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  status.text = std::string(line.size() > 4 ? line.substr(4) : std::string_view());
  return true;
}

bool parseGroupReply(std::string_view text, std::string_view group, GroupRange& range) {
  const std::vector<std::string_view> parts = words(text);
  if (parts.size() < 4 || parts[3] != group) return false;
  GroupRange parsed;
  if (!parseDecimal(parts[0], MaxArticleNumber, parsed.count) ||
      !parseDecimal(parts[1], MaxArticleNumber, parsed.low) ||
      !parseDecimal(parts[2], MaxArticleNumber, parsed.high))
    return false;
  // RFC 3977 allows an empty group to report high = low - 1; any other high
  // below low is a reply that cannot be right.
  if (parsed.high + 1 < parsed.low) return false;
  range = parsed;
  return true;
}

bool parseOverviewLine(std::string_view line, OverviewEntry& entry) {
  if (line.size() + 2 > MaxBlockLineOctets) return false;
  const std::vector<std::string_view> fields = splitFields(line, '\t', 9);
  if (fields.size() < 8) return false;
  int64_t number = 0;
  int64_t bytes = 0;
  if (!parseDecimal(fields[0], MaxArticleNumber, number) || number < 1) return false;
  if (!parseDecimal(fields[6], INT64_MAX, bytes)) return false;
  entry.number = static_cast<int32_t>(number);
  entry.bytes = bytes;
  return true;
}

bool parseActiveLine(std::string_view line, ActiveEntry& entry) {
  if (line.size() + 2 > MaxBlockLineOctets) return false;
  const std::vector<std::string_view> fields = splitFields(line, ' ', 5);
  if (fields.size() != 4 || !isGroupName(fields[0])) return false;
  ActiveEntry parsed;
  if (!parseDecimal(fields[1], MaxArticleNumber, parsed.high) ||
      !parseDecimal(fields[2], MaxArticleNumber, parsed.low))
    return false;
  if (parsed.high + 1 < parsed.low) return false;
  const std::string_view status = fields[3];
  if (status.empty()) return false;
  if (status[0] == '=') {
    if (!isGroupName(status.substr(1))) return false;
  } else if (status.size() != 1 ||
             std::string_view("ynmxj").find(status[0]) == std::string_view::npos) {
    return false;
  }
  parsed.group = std::string(fields[0]);
  parsed.status = status[0];
  entry = std::move(parsed);
  return true;
}
