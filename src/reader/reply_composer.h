// The reply composer: the r key of the pager. Writes a mail reply to the
// author of the article shown, runs the editor on it and, when the user says
// so, hands it to the mail spooler.
#pragma once

#include <cstdint>
#include <functional>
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
/// Writes a file for the editor as the reply file is written: the head lines
/// given, the body of the article at articlePath quoted (none for an empty
/// path) and the signature, within the site's reply limit. True when a
/// quoted line was left out for that. Used for follow-ups too.
bool writeComposedFile(const std::string& path, const std::vector<std::string>& headLines,
                       const std::string& articlePath);
/// The editor on the file at path, then the question (sendKey, <e>dit or
/// <q>uit) until `send` takes the text or the caller quits; e runs the
/// editor again. An editor that cannot start gives the notice notStarted.
void editUntilSent(const std::string& path, const char* question, char sendKey,
                   const std::function<bool()>& send, const std::string& notStarted);
/// The size of such a file; -1 when it cannot be looked at (the open that
/// reads it then reports why).
int64_t composedFileSize(const std::string& path);
