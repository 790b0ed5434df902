// The From: guard: keeps a user who is not trusted from sending mail under
// another name, by restoring the envelope and the From: line of a reply.
#pragma once

#include <string>
#include <vector>

#include "reader/reply_draft.h"

/// The line to send in place of a reply line; restores an altered From: line
/// for a user who is not trusted (notice shown when notify is set).
std::string restoredFromLine(const std::string& line, bool& headerEnded, bool notify);

/// The lines to send for the lines of a reply file. For a user who is not
/// trusted: the draft's lines 1 to 4 replace the envelope and trace lines the
/// file starts with, every header From: line is restored (its continuation
/// lines dropped) and a missing one is put back.
std::vector<std::string> linesToSend(const ReplyDraft& draft,
                                     const std::vector<std::string>& replyLines, bool notify);
