// The reply composer: the r key of the pager. Writes a mail reply to the
// author of the article shown, runs the editor on it and, when the user says
// so, hands it to the mail spooler. Also the From: guard that keeps a user who
// is not trusted from sending under another name.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"
#include "reader/pager.h"

/// The working record of one reply, read by the spooler.
struct ReplyDraft {
  std::string replySubject;      ///< subject of the reply
  std::string articleMessageId;  ///< the article's Message-ID:, empty if none
  std::string recipient;         ///< address the reply goes to
  std::string recipientName;     ///< name after the address on the To: line
  std::string fromValue;         ///< userName@nodeName (fullName)
  bool toAuthor = false;         ///< the article's own address was accepted
  std::string envelopeLines[4];  ///< lines 1 to 4 as the program wrote them
};

/// The r command: asks for the recipient, writes, edits and maybe sends a reply.
void composeReply(PagerState& state);

/// The line to send in place of a reply line; restores an altered From: line
/// for a user who is not trusted (notice shown when notify is set).
std::string checkFromLine(const std::string& line, bool& headerEnded, bool notify);

/// The lines to send for the lines of a reply file. For a user who is not
/// trusted: the draft's lines 1 to 4 replace the envelope and trace lines the
/// file starts with, every header From: line is restored (its continuation
/// lines dropped) and a missing one is put back.
std::vector<std::string> linesToSend(const ReplyDraft& draft,
                                     const std::vector<std::string>& replyLines, bool notify);

/// tempDir + "\" + userName + ".mai".
std::string replyFilePath();
/// The article's Reply-To:, else its From:, else the user's own address.
std::string replyAddress(const std::string& articlePath);
/// Fills subject, Message-ID and fromValue from the article and the session.
void startDraft(ReplyDraft& draft, const std::string& articlePath);
/// Sets recipient, recipientName and toAuthor from the answer at the prompt
/// (empty: the article's address), then follows a local user's forward file.
void settleRecipient(ReplyDraft& draft, const std::string& answer, const std::string& address);
/// True when the address can name a local user's directory.
bool canBeLocalUser(const std::string& recipient);
/// True when the address can be handed to rmail and named in the outbox.
bool usableRecipient(const std::string& recipient);

/// Lines 1 to 15 of a reply for the time given; keeps lines 1 to 4 in the draft.
std::vector<std::string> replyHeadLines(ReplyDraft& draft, const LocalTime& now);
/// Writes the whole reply file: the 15 lines, the quoted body, the signature.
/// A reply file that cannot be created takes the error report.
void writeReplyFile(ReplyDraft& draft, const LocalTime& now, const std::string& articlePath);
