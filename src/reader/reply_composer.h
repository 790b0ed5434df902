// The reply composer: the r key of the pager. Writes a mail reply to the
// author of the article shown, runs the editor on it and, when the user says
// so, hands it to the mail spooler.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"
#include "reader/reply_draft.h"

/// The r command for the article at that path: asks for the recipient,
/// writes, edits and maybe sends a reply. The caller draws its screen again.
void composeReply(const std::string& articlePath);

/// The article's Reply-To:, else its From:, else the user's own address.
std::string replyAddress(const std::string& articlePath);
/// Fills subject, Message-ID and fromValue from the article and the session.
void startDraft(ReplyDraft& draft, const std::string& articlePath);
/// Sets recipient, recipientName and toAuthor from the answer at the prompt
/// (empty: the article's address), then follows a local user's forward file.
void settleRecipient(ReplyDraft& draft, const std::string& answer, const std::string& address);
/// True when the address can be handed to rmail and named in the outbox.
bool usableRecipient(const std::string& recipient);

/// Lines 1 to 15 of a reply for the time given; keeps lines 1 to 4 in the draft.
std::vector<std::string> replyHeadLines(ReplyDraft& draft, const LocalTime& now);
/// Writes the whole reply file: the 15 lines, the quoted body, the signature,
/// the quote and the signature no further than the site's reply limit lets
/// the file grow (lines whole). True when a line was left out for that. A
/// reply file that cannot be created takes the error report.
bool writeReplyFile(ReplyDraft& draft, const LocalTime& now, const std::string& articlePath);
