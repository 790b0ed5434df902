// The replies of an NNTP server (RFC 3977) taken apart: status lines, the
// GROUP reply, overview lines and the lines of a multi-line block. What a
// server sends is never trusted: a line that is too long, or a field that
// is not a plain number in range, makes the parse fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Most octets of a status line, its CR LF included (RFC 3977 section 3.1).
inline constexpr std::size_t MaxStatusLineOctets = 512;
/// Most octets of an overview or header block line kept; a longer one is passed over.
inline constexpr std::size_t MaxBlockLineOctets = 16384;
/// Highest article number RFC 3977 allows.
inline constexpr int64_t MaxArticleNumber = 2147483647;

/// A status line: its three-digit code and the text after it.
struct NntpStatus {
  int code = 0;      ///< 100 to 599
  std::string text;  ///< what follows the code and its blank; may be empty
};

/// Parses "ddd text" (the line without its CR LF): false when the line is
/// longer than a status line may be, does not begin with three digits (the
/// first 1 to 5) or has something other than a blank after them.
bool parseStatusLine(std::string_view line, NntpStatus& status);

/// What a 211 reply to GROUP says.
struct GroupRange {
  int64_t count = 0;  ///< the estimated number of articles
  int64_t low = 0;    ///< the lowest article number
  int64_t high = 0;   ///< the highest article number
};

/// Parses the text of a 211 reply ("count low high group ..."): false when a
/// number is missing, is not a plain decimal article number, or the group
/// named is not `group`. An empty group (count 0) may have high = low - 1.
bool parseGroupReply(std::string_view text, std::string_view group, GroupRange& range);

/// The fields of one overview line vantrel uses.
struct OverviewEntry {
  int32_t number = 0;  ///< the article number, 1 and up
  int64_t bytes = 0;   ///< the :bytes field, the article's size in octets
};

/// Parses one overview line (RFC 3977 section 8.3): the number, then at least
/// seven tab-separated fields, :bytes the sixth of them. False when the line
/// is too long, has too few fields, or the number or :bytes is not a plain
/// decimal in range.
bool parseOverviewLine(std::string_view line, OverviewEntry& entry);

/// One line of a LIST ACTIVE reply vantrel uses.
struct ActiveEntry {
  std::string group;  ///< the group's name as the server names it
  int64_t high = 0;   ///< the highest article number reported
  int64_t low = 0;    ///< the lowest article number reported
  char status = 'y';  ///< the status field's first character (y, n, m, x, j, =)
};

/// Most octets of a group name taken from a LIST ACTIVE line.
inline constexpr std::size_t MaxGroupNameOctets = 255;

/// Parses one LIST ACTIVE line (RFC 3977 section 7.6.3): "group high low
/// status". False when the line is too long, has not exactly four fields,
/// the name is longer than MaxGroupNameOctets or is not a plain Usenet name
/// (isPlainGroupName), high or low is not a plain article number, high is
/// below low by more than one, or the status is empty or not one of y, n, m,
/// x, j or "=" followed by a name.
bool parseActiveLine(std::string_view line, ActiveEntry& entry);

/// True when a line of a multi-line block (as received, without its CR LF)
/// is the "." that ends the block.
inline bool isBlockEnd(std::string_view line) { return line == "."; }
