// Outgoing mail: a finished reply becomes a UUCP job for the smart host
// (execute, data and command file under one sequence number), or goes to the
// site's mail program, and a copy in the outbox directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/reply_draft.h"

/// Where a reply went.
enum class ReplyHandOff {
  Sent,     ///< a mail program that sends it (uux, a sendmail) took it
  Queued,   ///< it waits as a UUCP job in the spool for a transfer program
  NotSent,  ///< the mail program did not take it, or no job number could be had
            ///< (the sequence file's lock refused): nothing sent, no outbox copy
};

/// Delivers the reply file to draft.recipient: queues it as a mail job in the
/// UUCP spool, or hands it to the site's mail program (the static file's
/// mailer key, handToMailer), and writes the outbox copy. Any file that
/// cannot be written takes the error report; a job that is not complete
/// never has its command file. Header lines are sent as headerLinesToSend
/// makes them.
ReplyHandOff deliverReply(const ReplyDraft& draft);

/// The next free job number from the sequence file, which is left holding
/// the number after it; -1, the file untouched, when its lock file is not a
/// plain file (a link planted there). A missing file or one that does not
/// start with a number takes the error report.
int16_t nextSequenceNumber();

/// base + "." + one more than the largest numeric extension of base.* files.
std::string nextFreeName(const std::string& base);

/// The sequence file for the site's Waffle version.
std::string sequenceFilePath();
/// spoolDir + "\" + smartHost + "\".
std::string jobDirectory();
/// spoolDir + "\outbox\": the outbox copies, named <site>.<number>.
std::string outboxDirectory();
