// The reply file, tempDir\<user>.mai, is a mail message in text with CR LF
// line ends: an envelope line ("From <user>  <date> remote from <uucpname>"),
// three Received: trace lines, the mail header (To:, Subject:, From:,
// Message-ID:, Date:, In-Reply-To:, Organization:, X-Newsreader:), an empty
// line, an attribution line, an empty line, the article's body quoted with
// "> " and the user's signature file. The user edits it; what is sent is
// taken from it again by the spooler through the From: guard below.
#include "reader/reply_composer.h"

#include <cerrno>

#include "base/build_profile.h"
#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/fatal.h"
#include "platform/text_file.h"
#include "reader/article_view.h"
#include "reader/editor.h"
#include "reader/from_guard.h"
#include "reader/mail_headers.h"
#include "reader/mail_spool.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "terminal/terminal.h"

namespace {

// Appends "> " + line for every article line after its first empty line.
// An article that has vanished meanwhile, or that can no longer be read (made
// unreadable, or replaced by a directory or a FIFO, which do not open as
// text files), simply gives no quoted lines, as the pager ends it.
// The lines quoted are the body as the pager shows it: decoded, in the
// caller's charset, which the reply is then sent in.
void quoteBody(TextWriter& reply, const std::string& articlePath) {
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
  while (bodyStarted && !articleViewAtEnd(article))
    writeTextLine(reply, cutText("> " + nextArticleViewLine(article)));
  closeArticleView(article);
}

// Appends the signature file, behind "-- " unless it starts with that line.
void appendSignature(TextWriter& reply) {
  TextReader signature;
  if (!openText(signature, siteConfig.userHomeDir + "\\mailsig")) return;
  if (readTextLine(signature) != "-- ") writeText(reply, "-- ");
  rewindText(signature);
  while (!atEndOfText(signature)) writeTextLine(reply, readTextLine(signature));
  closeText(signature);
}

// The send, edit or quit question; only "s", "e" or "q" answers it.
char askSendEditQuit() {
  for (;;) {
    termClearAt(1, PromptRow);
    termWrite("<s>end <e>dit <q>uit ");
    uint8_t key = termReadKey();
    if (key == 's' || key == 'e' || key == 'q') return static_cast<char>(key);
  }
}

// A notice on the prompt row, held until a key is pressed: the screen is
// redrawn right after, and the user must see why nothing went.
void showNotice(const std::string& text) {
  termClearAt(1, PromptRow);
  termWrite(text, " - press any key ");
  termReadKeyPress();
}

// "s": spools the reply, unless its address cannot be handed on.
void sendReply(const ReplyDraft& draft) {
  if (!usableRecipient(draft.recipient)) {
    showNotice("that address cannot be used - nothing sent");
    return;
  }
  termWriteLn("send");
  // The article comes back right after: the caller learns first how it went.
  showNotice(spoolReply(draft) ? "reply sent" : "mail could not be sent - your reply is kept");
}

}  // namespace

std::string replyAddress(const std::string& articlePath) {
  std::string address = findHeader(articlePath, "reply-to:");
  if (address.empty()) address = findHeader(articlePath, "from:");
  if (address.empty()) address = sessionOptions.userName + "@" + siteConfig.nodeName;
  return cutText(address);
}

void startDraft(ReplyDraft& draft, const std::string& articlePath) {
  std::string subject = findHeader(articlePath, "subject:");
  draft.replySubject =
      cutText(hasReplyPrefix(subject) ? subject : std::string(ReplyPrefix) + subject);
  draft.articleMessageId = cutText(findHeader(articlePath, "message-id:"));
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

bool canBeLocalUser(const std::string& recipient) {
  if (recipient.empty() || recipient == "." || recipient == "..") return false;
  return recipient.find_first_of("\\/:") == std::string::npos;
}

bool usableRecipient(const std::string& recipient) {
  if (recipient.empty() || recipient[0] == '-') return false;
  // The execute file's "C rmail " line holds 255 characters: a longer
  // address would be cut there and the mail go to another one.
  if (recipient.size() > 255 - std::string_view("C rmail ").size()) return false;
  for (unsigned char c : recipient)
    if (c <= ' ' || c == 127) return false;
  // The outbox copy is named after the destination site: it must be a name.
  std::string host = cutText(destinationHost(recipient), 8);
  return !host.empty() && host.find_first_of("\\/:") == std::string::npos;
}

std::vector<std::string> replyHeadLines(ReplyDraft& draft, const LocalTime& now) {
  const std::string date = mailDateText(now);
  draft.envelopeLines[0] = cutText("From " + sessionOptions.userName + "  " + date + " " +
                                   "remote from " + siteConfig.uucpName);
  draft.envelopeLines[1] = cutText("Received: by " + siteConfig.nodeName + " (vantrel)");
  draft.envelopeLines[2] = cutText("       via UUCP; " + date);
  draft.envelopeLines[3] = cutText("       for " + draft.recipient);
  std::string to = "To: " + draft.recipient;
  if (!draft.recipientName.empty()) to += " (" + draft.recipientName + ")";
  std::vector<std::string> lines(draft.envelopeLines, draft.envelopeLines + 4);
  lines.push_back(cutText(to));
  lines.push_back(cutText("Subject: " + draft.replySubject));
  lines.push_back(cutText("From: " + draft.fromValue));
  lines.push_back(cutText("Message-ID: " + messageIdText(now)));
  lines.push_back(cutText("Date: " + date));
  lines.push_back(cutText("In-Reply-To: " + draft.articleMessageId));
  lines.push_back(cutText("Organization: " + siteConfig.organization));
  lines.push_back("X-Newsreader: vantrel v0.9");
  lines.push_back("");
  lines.push_back(
      cutText("In " + articleTable.group + (draft.toAuthor ? " you write:" : " it is written:")));
  lines.push_back("");
  return lines;
}

void writeReplyFile(ReplyDraft& draft, const LocalTime& now, const std::string& articlePath) {
  const std::string path = replyFilePath();
  TextWriter reply;
  if (!openTextWriter(reply, path, LineEnd::CrLf)) ioFailure(errno, "creating", path);
  for (const std::string& line : replyHeadLines(draft, now)) writeTextLine(reply, line);
  quoteBody(reply, articlePath);
  appendSignature(reply);
  closeTextWriter(reply);
}

void composeReply(const std::string& articlePath) {
  ReplyDraft draft;
  startDraft(draft, articlePath);
  const std::string address = replyAddress(articlePath);
  termClearAt(1, PromptRow);
  termWrite("Reply-To: ");
  settleRecipient(draft, termReadLine(), address);
  termClearAt(1, PromptRow);
  writeReplyFile(draft, localNow(), articlePath);
  for (;;) {
    if (runEditor(replyFilePath()) != 0) {
      // Nothing the caller could have written: nothing is sent, and the
      // reply file stays as it is.
      showNotice("the editor could not be started - nothing sent");
      return;
    }
    char answer = askSendEditQuit();
    if (answer == 'e') continue;
    if (answer == 'q')
      termWriteLn("quit");
    else
      sendReply(draft);
    break;
  }
}
