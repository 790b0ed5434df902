// The reply file, tempDir\<user>.mai, is a mail message in text with CR LF
// line ends: an envelope line ("From <user>  <date> remote from <uucpname>"),
// three Received: trace lines, the mail header (To:, Subject:, From:,
// Message-ID:, Date:, In-Reply-To:, Organization:, X-Newsreader:), an empty
// line, an attribution line, an empty line, the article's body quoted with
// "> " and the user's signature file. The user edits it; what is sent is
// taken from it again by the spooler through the From: guard.
//
// The reply file is one of the program's own text files, so no value from an
// article or the password file may end or split one of its lines: the head's
// values lose every control byte, the quoted lines their NUL and Ctrl-Z bytes
// (which would end the file), each turned into a blank. Quoted lines keep
// their whole length, but the quote ends at the first line that would make
// the file larger than the site's reply limit (the signature's room kept
// back), and the caller is told so. The file is created new each time, never through a
// link at its name, with the permissions of the user's join file. One
// session of a user writes it at a time: the lock beside it
// ("<user>.mai.lck") is held from the Reply-To: prompt to the send.
#include "reader/reply_composer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>

#include "base/build_profile.h"
#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "reader/article_view.h"
#include "reader/editor.h"
#include "reader/from_guard.h"
#include "reader/mail_headers.h"
#include "reader/mail_quota.h"
#include "reader/mail_spool.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "terminal/terminal.h"

namespace {

// A line of the reply's head: no control byte, at most a text's length.
std::string headLine(const std::string& text) { return cutText(headerSafe(text)); }

/// The reply file being written and the room the reply limit leaves in it.
struct ReplyWriter {
  TextWriter file;   ///< the reply file
  int64_t room = 0;  ///< bytes the limit still lets the file take (below 0: none)
  bool cut = false;  ///< a line was left out for want of room
};

/// Writes the line with its CR LF when it fits in the room left; false, and
/// cut set, when it does not.
bool writeWithin(ReplyWriter& reply, const std::string& line) {
  const int64_t bytes = static_cast<int64_t>(line.size()) + 2;
  if (bytes > reply.room) {
    reply.cut = true;
    return false;
  }
  writeTextLine(reply.file, line);
  reply.room -= bytes;
  return true;
}

// Appends "> " + line for every article line after its first empty line, as
// long as the reply limit leaves room: a quote never makes the reply file
// larger than the site sends. An article that has vanished meanwhile, or
// that can no longer be read (made unreadable, or replaced by a directory or
// a FIFO, which do not open as text files), simply gives no quoted lines, as
// the pager ends it. The lines quoted are the body as the pager shows it:
// decoded, in the caller's charset, which the reply is then sent in.
void quoteBody(ReplyWriter& reply, const std::string& articlePath) {
  ArticleView article;
  if (!openArticleView(article, articlePath, termCharset())) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR || errno == EINVAL ||
        errno == EACCES || errno == EPERM)
      return;
    ioFailure(errno, "opening", articlePath);
  }
  bool bodyStarted = false;
  while (!bodyStarted && !articleViewAtEnd(article))
    bodyStarted = nextArticleViewLine(article).empty();
  // Whole lines; a NUL or Ctrl-Z, which would end the reply file there,
  // becomes a blank. A line is read no longer than the room left, so that a
  // line of many megabytes is not held either.
  for (bool room = true; room && bodyStarted && !articleViewAtEnd(article);) {
    const std::size_t kept = static_cast<std::size_t>(std::max<int64_t>(reply.room, 0)) + 1;
    room = writeWithin(reply, "> " + lineSafe(nextArticleViewLine(article, kept)));
  }
  closeArticleView(article);
}

/// The signature as the reply file ends with it.
struct Signature {
  bool found = false;              ///< the user has a signature file
  std::vector<std::string> lines;  ///< its lines, the first behind "-- " unless it is that line
  int64_t bytes = 0;               ///< what they take in the reply file
};

// The signature file, no more of it than the reply limit lets be sent. An
// empty one is "-- " alone, without a line end, as it always was.
Signature readSignature() {
  Signature signature;
  TextReader file;
  signature.found = openText(file, siteConfig.userHomeDir + "\\mailsig", TextForm::OwnWholeLines);
  if (!signature.found) return signature;
  const auto limit = static_cast<std::size_t>(siteConfig.replyLimit);
  while (signature.bytes <= siteConfig.replyLimit && !atEndOfText(file)) {
    signature.lines.push_back(readTextLine(file, limit + 1));
    signature.bytes += static_cast<int64_t>(signature.lines.back().size()) + 2;
  }
  closeText(file);
  if (signature.lines.empty())
    signature.bytes = 3;
  else if (signature.lines.front() != "-- ") {
    signature.lines.front().insert(0, "-- ");
    signature.bytes += 3;
  }
  return signature;
}

// Appends the signature's lines while they fit.
void appendSignature(ReplyWriter& reply, const Signature& signature) {
  if (signature.found && signature.lines.empty() && reply.room >= 3) writeText(reply.file, "-- ");
  for (const std::string& line : signature.lines)
    if (!writeWithin(reply, line)) return;
}

// The question after the editor; only sendKey, "e" or "q" answers it.
char askAfterEditing(const char* question, char sendKey) {
  for (;;) {
    termClearAt(1, termLayout().promptRow);
    termWrite(question);
    const uint8_t key = termReadKey();
    if (key == sendKey || key == 'e' || key == 'q') return static_cast<char>(key);
  }
}

// A notice on the prompt row, held until a key is pressed: the screen is
// redrawn right after, and the user must see why nothing went.
void showNotice(const std::string& text) { termHoldNotice(text); }

// "s": spools the reply, unless its address cannot be handed on. False when
// the reply is larger than the site allows: nothing is sent, and the user
// may edit it again.
bool sendReply(const ReplyDraft& draft) {
  if (!usableRecipient(draft.recipient)) {
    showNotice("that address cannot be used - nothing sent");
    return true;
  }
  if (composedFileSize(replyFilePath()) > siteConfig.replyLimit) {
    showNotice("reply longer than " + std::to_string(siteConfig.replyLimit) +
               " bytes - nothing sent");
    return false;
  }
  if (!takeReply()) {
    showNotice(mailLimitNotice());
    return true;
  }
  termWriteLn("send");
  // The article comes back right after: the caller learns first how it went.
  // "Sent" only when a program that sends mail took it; a reply that did
  // not go is not counted against the day's limit.
  const ReplyHandOff handOff = deliverReply(draft);
  if (handOff == ReplyHandOff::Sent) {
    showNotice("reply sent");
  } else if (handOff == ReplyHandOff::Queued) {
    showNotice("reply queued for " + siteConfig.smartHost);
  } else {
    giveBackReply();
    showNotice("mail could not be sent - your reply is kept");
  }
  return true;
}

/// True when the address can name a local user's directory.
bool canBeLocalUser(const std::string& recipient) {
  if (recipient.empty() || recipient == "." || recipient == "..") return false;
  return recipient.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

void editUntilSent(const std::string& path, const char* question, char sendKey,
                   const std::function<bool()>& send, const std::string& notStarted) {
  for (bool done = false; !done;) {
    if (!runEditor(path)) {
      // Nothing the caller could have written: nothing goes, and the file
      // stays as it is.
      termHoldNotice(notStarted);
      return;
    }
    for (bool asking = true; asking;) {
      const char answer = askAfterEditing(question, sendKey);
      asking = false;
      if (answer == 'q') {
        termWriteLn("quit");
        done = true;
      } else if (answer == sendKey) {
        done = send();
        asking = !done;
      }
    }
  }
}

std::string replyAddress(const std::string& articlePath) {
  std::string address = findHeader(articlePath, "reply-to:").value;
  if (address.empty()) address = findHeader(articlePath, "from:").value;
  if (address.empty()) address = userAddress();
  return cutText(address);
}

void startDraft(ReplyDraft& draft, const std::string& articlePath) {
  const FoundHeader subject = findHeader(articlePath, "subject:");
  draft.replySubject = cutText(
      hasReplyPrefix(subject.value) ? subject.value : std::string(ReplyPrefix) + subject.value);
  draft.articleMessageId = cutText(findHeader(articlePath, "message-id:").value);
  draft.fromValue = ownFromValue();
}

void settleRecipient(ReplyDraft& draft, const std::string& answer, const std::string& address) {
  draft.toAuthor = answer.empty();
  if (draft.toAuthor) {
    draft.recipientName = cutText(personalNameOf(address));
    draft.recipient = cutText(addressOf(address));
  } else {
    draft.recipientName.clear();
    draft.recipient = cutText(answer);
  }
  if (!canBeLocalUser(draft.recipient)) return;
  TextReader forward;
  if (!openText(forward, siteConfig.userRootDir + "\\" + draft.recipient + "\\forward")) return;
  draft.recipient = readTextLine(forward);
  closeText(forward);
}

bool usableRecipient(const std::string& recipient) {
  if (recipient.empty() || recipient[0] == '-') return false;
  // One recipient per reply: sendmail and rmail read "a@b,c@d" as a list.
  if (recipient.find(',') != std::string::npos) return false;
  // The execute file's "C rmail " line holds 255 characters: a longer
  // address would be cut there and the mail go to another one.
  if (recipient.size() > 255 - std::string_view("C rmail ").size()) return false;
  // The address is a word of a command line that a hub may hand to a shell:
  // none of the shell's own characters, and nothing but ASCII, may be in it.
  constexpr std::string_view ShellCharacters = ";|&`$<>()'\"\\";
  for (unsigned char c : recipient)
    if (c <= ' ' || c >= 127 ||
        ShellCharacters.find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  // The outbox copy is named after the destination site: it must be a name.
  std::string host = cutText(destinationHost(recipient), 8);
  return !host.empty() && host.find_first_of("\\/:") == std::string::npos;
}

std::vector<std::string> replyHeadLines(ReplyDraft& draft, const LocalTime& now) {
  // The envelope line keeps the date form UUCP peers read there; the trace
  // lines and Date: have the form mail readers parse (RFC 5322), with the
  // zone as an offset. The trace names the route the mail takes: UUCP for
  // the spool and uux, the local mail program for a sendmail.
  const std::string route =
      siteConfig.mailer == MailerForm::Sendmail ? "with local (sendmail)" : "via UUCP";
  draft.envelopeLines[0] = headLine("From " + sessionOptions.userName + "  " + mailDateText(now) +
                                    " " + "remote from " + siteConfig.uucpName);
  draft.envelopeLines[1] = headLine("Received: by " + siteConfig.nodeName + " (vantrel) " + route);
  draft.envelopeLines[2] = headLine("       for <" + internetAddress(draft.recipient) + ">;");
  draft.envelopeLines[3] = headLine("       " + rfc5322Date(now));
  std::vector<std::string> lines(draft.envelopeLines, draft.envelopeLines + 4);
  lines.push_back(withComment("To: " + draft.recipient, draft.recipientName));
  lines.push_back(headLine("Subject: " + draft.replySubject));
  lines.push_back(cutText("From: " + draft.fromValue));
  lines.push_back(headLine("Message-ID: " + messageIdText(now)));
  lines.push_back(headLine("Date: " + rfc5322Date(now)));
  lines.push_back(headLine("In-Reply-To: " + draft.articleMessageId));
  lines.push_back(headLine("Organization: " + siteConfig.organization));
  lines.push_back("X-Newsreader: " + std::string(ProgramVersion));
  lines.push_back("");
  lines.push_back(
      headLine("In " + articleTable.group + (draft.toAuthor ? " you write:" : " it is written:")));
  lines.push_back("");
  return lines;
}

bool writeComposedFile(const std::string& path, const std::vector<std::string>& headLines,
                       const std::string& articlePath) {
  ReplyWriter reply;
  if (!openTextWriter(reply.file, path, LineEnd::CrLf, CreateMode::Fresh, siteConfig.joinPath))
    ioFailure(errno, "creating", path);
  // The head is written whole; the signature's room is kept back from the
  // quote, so that a long article leaves the caller's signature in place.
  const Signature signature = readSignature();
  reply.room = siteConfig.replyLimit - signature.bytes;
  for (const std::string& line : headLines) {
    writeTextLine(reply.file, line);
    reply.room -= static_cast<int64_t>(line.size()) + 2;
  }
  if (!articlePath.empty()) quoteBody(reply, articlePath);
  reply.room += signature.bytes;
  appendSignature(reply, signature);
  closeTextWriter(reply.file);
  return reply.cut;
}

bool writeReplyFile(ReplyDraft& draft, const LocalTime& now, const std::string& articlePath) {
  return writeComposedFile(replyFilePath(), replyHeadLines(draft, now), articlePath);
}

int64_t composedFileSize(const std::string& path) {
  struct stat info;
  if (::stat(hostPath(path).c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

void composeReply(const std::string& articlePath) {
  if (!replyAllowedToday()) {
    showNotice(mailLimitNotice());
    return;
  }
  // Another session of this user writing its reply at the same time would
  // overwrite this one's file, or send this one's text to its recipient.
  FileLock replyLock;
  const LockOutcome locked = tryLockFile(replyLock, replyFilePath());
  if (locked == LockOutcome::Busy) showNotice("another reply is being written");
  // A link planted at the lock's name is not followed: the caller is told.
  if (locked == LockOutcome::Refused) termLockRefused(replyFilePath(), "nothing sent");
  if (locked != LockOutcome::Held) return;
  ReplyDraft draft;
  startDraft(draft, articlePath);
  const std::string address = replyAddress(articlePath);
  termClearAt(1, termLayout().promptRow);
  termWrite("Reply-To: ");
  settleRecipient(draft, termReadLine(), address);
  termClearAt(1, termLayout().promptRow);
  // An address that cannot be handed on is refused now, not after the
  // caller has written the whole reply in the editor.
  if (!usableRecipient(draft.recipient)) {
    showNotice("that address cannot be used - nothing sent");
    unlockFile(replyLock);
    return;
  }
  if (writeReplyFile(draft, localNow(), articlePath))
    showNotice("quote cut at the reply limit of " + std::to_string(siteConfig.replyLimit) +
               " bytes");
  // A reply refused for its size is still there to edit, or to quit.
  editUntilSent(
      replyFilePath(), "<s>end <e>dit <q>uit ", 's', [&] { return sendReply(draft); },
      "the editor could not be started - nothing sent");
  unlockFile(replyLock);
}
