// The From: guard. The envelope and trace lines and the From: header of a
// reply say who sent it: for a user who is not trusted they are always the
// program's, however the reply file was edited. The lines go by one at a
// time, so a reply of any length is checked with bounded memory.
#include "reader/from_guard.h"

#include <string_view>

#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "terminal/terminal.h"

namespace {

// The one From: line a user who is not trusted may send.
std::string ownFromLine(const ReplyDraft& draft) { return cutText("From: " + draft.fromValue); }

// True for a header line of that name (lower case) in any case, with or
// without blanks before or after the colon.
bool isHeaderNamed(const std::string& line, std::string_view name) {
  std::size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  return lowerCase(trimRight(std::string_view(line).substr(0, colon))) == name;
}

bool isFromHeader(const std::string& line) { return isHeaderNamed(line, "from"); }

// A folded header line continues the one before it.
bool isContinuation(const std::string& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// True for a line of the envelope and trace block at the top of a reply
// file: a "From " line, a Received: line or a line folded onto them.
bool isEnvelopeOrTrace(const std::string& line) {
  return line.starts_with("From ") || line.starts_with(">From ") || isContinuation(line) ||
         isHeaderNamed(line, "received");
}

// Rows 1 to 6 tell the user that the From: line was put back.
void showFromNotice(const std::string& altered, const std::string& fromValue) {
  for (int row = 1; row <= 7; ++row) termClearAt(1, row);
  termWriteAt(1, 1, "From: line was changed from");
  termGotoXY(1, 2);
  termWriteContent(altered);
  termWrite(" to");
  termGotoXY(1, 3);
  termWriteContent(fromValue);
  termWriteAt(1, 4, "and has been changed back.  if you need");
  termWriteAt(1, 5, "to change From:, run as a trusted user.");
  termWriteAt(1, 6, "adding a Reply-To: is probably better");
}

}  // namespace

std::string restoredFromLine(const std::string& line, bool& headerEnded, bool notify) {
  if (sessionOptions.trusted) return line;
  if (line.empty()) {
    headerEnded = true;
    return line;
  }
  if (headerEnded || !isFromHeader(line)) return line;
  const std::string fromValue = ownFromValue();
  std::string own = cutText("From: " + fromValue);
  if (line != own && notify) showFromNotice(line, fromValue);
  return own;
}

void filterReplyLine(SendFilter& filter, const ReplyDraft& draft, const std::string& line,
                     bool notify, std::vector<std::string>& out) {
  out.clear();
  if (sessionOptions.trusted) {
    out.push_back(restoredFromLine(line, filter.headerEnded, notify));
    return;
  }
  // The envelope and trace lines say who sent the mail: always the program's.
  // They take the place of the block the reply file starts with, however the
  // user edited it, so that no header line after it is lost.
  if (!filter.started) {
    filter.started = true;
    out.assign(draft.envelopeLines, draft.envelopeLines + 4);
  }
  if (filter.inLeadingBlock && isEnvelopeOrTrace(line)) return;
  filter.inLeadingBlock = false;
  if (!filter.headerEnded) {
    // A folded From: value would add to the restored one: leave it out.
    if (filter.inFromHeader && isContinuation(line)) return;
    filter.inFromHeader = isFromHeader(line);
    filter.fromSeen = filter.fromSeen || filter.inFromHeader;
    if (line.empty() && !filter.fromSeen) {
      out.push_back(ownFromLine(draft));
      filter.fromSeen = true;
    }
  }
  out.push_back(restoredFromLine(line, filter.headerEnded, notify));
}

void finishReplyLines(SendFilter& filter, const ReplyDraft& draft, std::vector<std::string>& out) {
  out.clear();
  if (sessionOptions.trusted) return;
  if (!filter.started) out.assign(draft.envelopeLines, draft.envelopeLines + 4);
  filter.started = true;
  if (!filter.fromSeen) out.push_back(ownFromLine(draft));
  filter.fromSeen = true;
}

std::vector<std::string> linesToSend(const ReplyDraft& draft,
                                     const std::vector<std::string>& replyLines, bool notify) {
  std::vector<std::string> sent, out;
  SendFilter filter;
  for (const std::string& line : replyLines) {
    filterReplyLine(filter, draft, line, notify, out);
    sent.insert(sent.end(), out.begin(), out.end());
  }
  finishReplyLines(filter, draft, out);
  sent.insert(sent.end(), out.begin(), out.end());
  return sent;
}
