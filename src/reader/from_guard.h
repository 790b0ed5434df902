// The From: guard: keeps a user who is not trusted from sending mail under
// another name, by restoring the envelope and the From: line of a reply.
#pragma once

#include <string>
#include <vector>

#include "reader/reply_draft.h"

/// The line to send in place of a reply line; restores an altered From: line
/// for a user who is not trusted (notice shown when notify is set).
std::string restoredFromLine(const std::string& line, bool& headerEnded, bool notify);

/// The guard's working record while the lines of a reply file go by one at
/// a time.
struct SendFilter {
  bool started = false;        ///< the draft's envelope and trace lines have gone out
  bool inLeadingBlock = true;  ///< still in the envelope and trace block the file starts with
  bool headerEnded = false;    ///< the empty line after the header has gone by
  bool fromSeen = false;       ///< a header From: line has gone out
  bool inFromHeader = false;   ///< the last header line was a From: line
};
/// The lines to send in place of the next line of a reply file (none, the
/// line, or more), in `out`. For a user who is not trusted: the draft's lines
/// 1 to 4 replace the envelope and trace lines the file starts with, every
/// header From: line is restored (its continuation lines dropped) and a
/// missing one is put back at the header's end.
void filterReplyLine(SendFilter& filter, const ReplyDraft& draft, const std::string& line,
                     bool notify, std::vector<std::string>& out);
/// The lines to send after the file's last line, in `out`.
void finishReplyLines(SendFilter& filter, const ReplyDraft& draft, std::vector<std::string>& out);
/// Every line to send for the lines of a reply file, by the two above.
std::vector<std::string> linesToSend(const ReplyDraft& draft,
                                     const std::vector<std::string>& replyLines, bool notify);
