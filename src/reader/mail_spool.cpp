// Files of an outgoing mail job, all under spoolDir:
// - the sequence file (waffleDir\system\seqf for Waffle 1.64, else
//   waffleDir\uucp\sequence): one decimal number, the next job's, written as
//   at least four digits and CR LF; read and rewritten under the lock file
//   beside it ("seqf.lck", "sequence.lck"), and created when missing;
// - in smartHost\, for job S (the number, four digits at least): S.XQT, the
//   execute file ("U user uucpname", "Z", "F D.<uucpname>S",
//   "I D.<uucpname>S", "C rmail <recipient>"), S.DAT, the mail itself (both
//   with LF line ends), and S.cmd, the command file (CR LF) naming the two
//   for the transfer program. The command file comes last: a job without it
//   is not complete and is never sent;
// - outbox\<host>.<n>: a copy of the mail with CR LF line ends, its envelope
//   line without " remote from <uucpname>" and without the trace lines.
// Every file is created whole under a name that must be free, its text
// synced before its name is made; the job folder is synced once, after the
// command file, and only then is the reply queued (file_publish.h). The reply
// file is read, checked and copied a line at a time into the data file and
// the outbox copy, so a long reply never sits in memory.
//
// With the static file's mailer key set to uux or sendmail, the site's own
// mail program takes the mail instead of the job files (see mailer.h), as
// one text (no larger than the site's reply limit lets a reply be); the
// outbox copy is written the same way once it has taken it.
#include "reader/mail_spool.h"

#include <algorithm>
#include <cerrno>

#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/dir_search.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "reader/from_guard.h"
#include "reader/mail_headers.h"
#include "reader/mailer.h"
#include "reader/reply_mime.h"
#include "terminal/terminal.h"

namespace {

constexpr int16_t LargestJobNumber = 32767;
// Outbox names tried after the one found free by the listing.
constexpr int32_t OutboxAttempts = 100000;

/// The five lines of the execute file of job S.
std::vector<std::string> executeFileLines(const std::string& jobText,
                                          const std::string& recipient) {
  const std::string& user = sessionOptions.userName;
  const std::string& uucp = siteConfig.uucpName;
  return {cutText("U " + user + " " + uucp), "Z", cutText("F D." + uucp + jobText),
          cutText("I D." + uucp + jobText), cutText("C rmail " + recipient)};
}

/// The two lines of the command file of job S.
std::vector<std::string> commandFileLines(const std::string& jobText) {
  const std::string& user = sessionOptions.userName;
  const std::string& uucp = siteConfig.uucpName;
  return {cutText("S " + jobText + ".DAT D." + uucp + jobText + " " + user + " - " + jobText +
                  ".DAT 0666"),
          cutText("S " + jobText + ".XQT X." + uucp + jobText + " " + user + " - " + jobText +
                  ".XQT 0666")};
}

int16_t followingJobNumber(int16_t number) {
  return number >= LargestJobNumber ? 0 : static_cast<int16_t>(number + 1);
}

// True when none of the three files of job `number` exists yet.
bool jobNumberFree(int16_t number) {
  const std::string stem = jobDirectory() + zeroPadded(number, 4);
  return !nameExists(stem + ".XQT") && !nameExists(stem + ".DAT") && !nameExists(stem + ".cmd");
}

// The first item of the sequence file: blanks and empty lines skipped, then
// up to the next blank. Empty when the file holds nothing else.
std::string firstItem(TextReader& reader) {
  while (!atEndOfText(reader)) {
    std::string line = trimLeft(readTextLine(reader));
    if (line.empty()) continue;
    return line.substr(0, line.find_first_of(" \t"));
  }
  return "";
}

// A job number in decimal, 0 to 32767; -1 for anything else.
int32_t jobNumberOf(const std::string& item) {
  const std::string digits = item.size() > 1 && item[0] == '+' ? item.substr(1) : item;
  int64_t value = 0;
  return parseDecimal(digits, LargestJobNumber, value) ? static_cast<int32_t>(value) : -1;
}

// A file name extension as a number; 0 when it is not wholly decimal digits.
int32_t extensionNumber(const std::string& extension) {
  int64_t value = 0;
  if (extension.size() > 9 || !parseDecimal(extension, INT32_MAX, value)) return 0;
  return static_cast<int32_t>(value);
}

// The outbox copy's form of the envelope line: without " remote from <uucpname>".
std::string outboxEnvelope(const std::string& envelope) {
  const std::size_t remoteFrom = 13 + siteConfig.uucpName.size();
  return envelope.substr(0, envelope.size() > remoteFrom ? envelope.size() - remoteFrom : 0);
}

// True for the lines the outbox copy leaves out: the trace lines 2 to 4.
bool outboxLeavesOut(std::size_t index) { return index >= 1 && index <= 3; }

// Creates one job file, its text synced; the job folder is synced once for
// all three. It is removed again if the program fails before the job's
// command file is in place and synced, so a job is complete or not there.
void createJobFile(const std::string& path, const std::vector<std::string>& lines,
                   LineEnd lineEnd) {
  if (!publishNewFile(path, lines, lineEnd, FolderSync::Later)) ioFailure(errno, "creating", path);
  removeOnFailure(path);
}

// Calls take(line) for each line to send for the reply file, from its first
// line, the header lines after the envelope line as headerLinesToSend makes
// them; notify shows the From: notice.
template <typename Take>
void forEachSentLine(TextReader& reader, const ReplyDraft& draft, bool notify, Take take) {
  rewindText(reader);
  SendFilter filter;
  std::vector<std::string> out;
  bool envelope = true;
  bool inHeader = true;
  auto send = [&](const std::string& line) {
    inHeader = inHeader && !line.empty();
    if (!envelope && inHeader) {
      for (const std::string& sent : headerLinesToSend(line, termCharset())) take(sent);
    } else {
      take(line);
    }
    envelope = false;
  };
  while (!atEndOfText(reader)) {
    filterReplyLine(filter, draft, readTextLine(reader), notify, out);
    for (const std::string& line : out) send(line);
  }
  finishReplyLines(filter, draft, out);
  for (const std::string& line : out) send(line);
}

// The MIME header lines the reply needs, from a pass over its lines.
std::vector<std::string> mimeLinesFor(TextReader& reader, const ReplyDraft& draft) {
  MimeScan scan;
  forEachSentLine(reader, draft, false, [&](const std::string& line) { scanMimeLine(scan, line); });
  return mimeHeaderLines(scan, termCharset());
}

// Writes the lines to send for the reply file, the MIME lines at the end of
// its header, in the data file's form or (outboxForm) the outbox copy's. The
// From: notice is shown for the data file only.
void writeSentLines(TextWriter& writer, TextReader& reader, const ReplyDraft& draft,
                    const std::vector<std::string>& mime, bool outboxForm) {
  std::size_t index = 0;
  bool mimeWritten = mime.empty();
  auto writeMime = [&] {
    for (const std::string& line : mime) writeTextLine(writer, line);
    mimeWritten = true;
  };
  forEachSentLine(reader, draft, !outboxForm, [&](const std::string& line) {
    if (outboxForm && index == 0) {
      writeTextLine(writer, outboxEnvelope(line));
    } else if (!(outboxForm && outboxLeavesOut(index))) {
      if (!mimeWritten && line.empty()) writeMime();
      writeTextLine(writer, line);
    }
    ++index;
  });
  if (!mimeWritten) writeMime();
}

// The outbox copy under the first free name for its site, from `first` on.
void publishOutboxCopy(TextWriter& copy, const std::string& base, const std::string& first) {
  int32_t extension = extensionNumber(first.substr(first.rfind('.') + 1));
  for (int32_t attempt = 0; attempt < OutboxAttempts; ++attempt, ++extension) {
    // A name taken meanwhile (another run's copy) is passed by.
    const std::string path = base + "." + intToText(extension);
    if (!nameExists(path) && publishPendingFile(copy, path)) return;
  }
  discardPendingFile(copy);
  ioFailure(EEXIST, "creating", base + "." + intToText(extension));
}

// The job files for the reply, the command file last; the data file is
// written as the reply file is read. False, nothing queued, when no job
// number can be had (the sequence file's lock refused).
bool queueJob(const ReplyDraft& draft, TextReader& reader, const std::vector<std::string>& mime) {
  const int16_t number = nextSequenceNumber();
  if (number < 0) return false;
  const std::string jobText = zeroPadded(number, 4);
  const std::string stem = jobDirectory() + jobText;
  createJobFile(stem + ".XQT", executeFileLines(jobText, draft.recipient), LineEnd::Lf);
  TextWriter data;
  openPendingFile(data, stem + ".DAT", LineEnd::Lf);
  writeSentLines(data, reader, draft, mime, false);
  if (!publishPendingFile(data, stem + ".DAT", FolderSync::Later))
    ioFailure(EEXIST, "creating", stem + ".DAT");
  removeOnFailure(stem + ".DAT");
  // The folder's new names, the command file's last, reach the disk in the
  // order they were made: a crash leaves no command file without its job.
  createJobFile(stem + ".cmd", commandFileLines(jobText), LineEnd::CrLf);
  syncFolderOf(stem + ".cmd");
  forgetRemoveOnFailure();
  return true;
}

// Every line to send for the reply file, for a mail program that takes the
// mail as one text.
std::vector<std::string> sentLines(const ReplyDraft& draft, TextReader& reader) {
  std::vector<std::string> lines;
  forEachSentLine(reader, draft, true, [&](const std::string& line) { lines.push_back(line); });
  return withMimeHeaders(std::move(lines), termCharset());
}

// The outbox copy, read from the reply file once more, under the first free
// name for its site.
void writeOutboxCopy(const ReplyDraft& draft, TextReader& reader,
                     const std::vector<std::string>& mime) {
  const std::string base = outboxDirectory() + cutText(destinationHost(draft.recipient), 8);
  const std::string first = nextFreeName(base);
  TextWriter copy;
  openPendingFile(copy, first, LineEnd::CrLf);
  writeSentLines(copy, reader, draft, mime, true);
  publishOutboxCopy(copy, base, first);
}

}  // namespace

std::string sequenceFilePath() {
  if (siteConfig.wafVersion == "1.64") return siteConfig.waffleDir + "\\system\\seqf";
  return siteConfig.waffleDir + "\\uucp\\sequence";
}

std::string jobDirectory() { return siteConfig.spoolDir + "\\" + siteConfig.smartHost + "\\"; }

std::string outboxDirectory() { return siteConfig.spoolDir + "\\outbox\\"; }

int16_t nextSequenceNumber() {
  const std::string path = sequenceFilePath();
  FileLock lock;
  if (lockFile(lock, path) == LockOutcome::Refused) {
    termLockRefused(path, "no mail job made");
    return -1;
  }
  // A site without the file starts at job 0, as an empty file does; the
  // rewrite below creates it.
  std::string item;
  TextReader reader;
  if (openText(reader, path)) {
    item = firstItem(reader);
    closeText(reader);
  } else if (errno != ENOENT) {
    ioFailure(errno, "opening", path);
  }
  int32_t read = item.empty() ? 0 : jobNumberOf(item);
  if (read < 0) ioFailure(ErrnoShortRecord, "reading", path);
  // A number whose files are still there (a sequence file put back, say)
  // would overwrite a job waiting to be sent: take the next free one.
  int16_t number = static_cast<int16_t>(read);
  for (int32_t tried = 0; !jobNumberFree(number); ++tried) {
    if (tried > LargestJobNumber)
      ioFailure(EEXIST, "creating", jobDirectory() + zeroPadded(number, 4) + ".cmd");
    number = followingJobNumber(number);
  }
  atomicRewrite(path, {zeroPadded(followingJobNumber(number), 4)}, LineEnd::CrLf);
  unlockFile(lock);
  return number;
}

std::string nextFreeName(const std::string& base) {
  int32_t largest = 0;
  DirSearch search;
  DirEntry entry;
  if (findFirst(search, base + ".*", entry)) {
    do {
      largest = maxInt(largest, extensionNumber(entry.name.substr(entry.name.rfind('.') + 1)));
    } while (findNext(search, entry));
  }
  closeSearch(search);
  return base + "." + intToText(largest + 1);
}

ReplyHandOff deliverReply(const ReplyDraft& draft) {
  const std::string path = replyFilePath();
  TextReader reader;
  if (!openText(reader, path, TextForm::OwnWholeLines)) ioFailure(errno, "opening", path);
  const std::vector<std::string> mime = mimeLinesFor(reader, draft);
  const bool spool = siteConfig.mailer == MailerForm::UucpSpool;
  if (spool) {
    if (!queueJob(draft, reader, mime)) return ReplyHandOff::NotSent;
  } else if (!handToMailer(draft.recipient, sentLines(draft, reader))) {
    return ReplyHandOff::NotSent;
  }
  writeOutboxCopy(draft, reader, mime);
  return spool ? ReplyHandOff::Queued : ReplyHandOff::Sent;
}
