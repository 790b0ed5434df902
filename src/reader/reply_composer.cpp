// The reply file, tempDir\<user>.mai, is a mail message in text with CR LF
// line ends: an envelope line ("From <user>  <date> remote from <uucpname>"),
// three Received: trace lines, the mail header (To:, Subject:, From:,
// Message-ID:, Date:, In-Reply-To:, Organization:, X-Newsreader:), an empty
// line, an attribution line, an empty line, the article's body quoted with
// "> " and the user's signature file. The user edits it; what is sent is
// taken from it again by the spooler through the From: guard below.
#include "reader/reply_composer.h"

#include <cerrno>

#include "platform/fatal.h"
#include "platform/text_file.h"
#include "reader/article_view.h"
#include "reader/mail_spool.h"
#include "reader/mail_values.h"
#include "scan/article_header.h"
#include "startup/build_profile.h"
#include "startup/command_line.h"
#include "startup/group_loop.h"
#include "startup/short_string.h"
#include "startup/site_config.h"
#include "startup/string_utils.h"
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
  while (!bodyStarted && !articleViewAtEnd(article)) bodyStarted = nextArticleViewLine(article).empty();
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

// "s": spools the reply, unless its address cannot be handed on.
void sendReply(const ReplyDraft& draft) {
  if (!usableRecipient(draft.recipient)) {
    // The screen is redrawn right after; wait so the user sees why.
    termClearAt(1, PromptRow);
    termWrite("that address cannot be used - nothing sent - press any key ");
    termReadKeyPress();
    return;
  }
  termWriteLn("send");
  spoolReply(draft);
}

}  // namespace

std::string checkFromLine(const std::string& line, bool& headerEnded, bool notify) {
  if (sessionOptions.trusted) return line;
  if (line.empty()) {
    headerEnded = true;
    return line;
  }
  if (headerEnded || !isFromHeader(line)) return line;
  std::string fromValue = cutText(sessionOptions.userName + "@" + siteConfig.nodeName + " (" +
                                  sessionOptions.fullName + ")");
  std::string own = cutText("From: " + fromValue);
  if (line != own && notify) showFromNotice(line, fromValue);
  return own;
}

std::vector<std::string> linesToSend(const ReplyDraft& draft,
                                     const std::vector<std::string>& replyLines, bool notify) {
  std::vector<std::string> sent;
  bool headerEnded = false;
  if (sessionOptions.trusted) {
    for (const std::string& line : replyLines)
      sent.push_back(checkFromLine(line, headerEnded, notify));
    return sent;
  }
  // The envelope and trace lines say who sent the mail: always the program's.
  // They take the place of the block the reply file starts with, however the
  // user edited it, so that no header line after it is lost.
  for (const std::string& line : draft.envelopeLines) sent.push_back(line);
  std::size_t first = 0;
  while (first < replyLines.size() && isEnvelopeOrTrace(replyLines[first])) ++first;
  bool fromSeen = false;
  bool inFromHeader = false;
  for (std::size_t i = first; i < replyLines.size(); ++i) {
    const std::string& line = replyLines[i];
    if (!headerEnded) {
      // A folded From: value would add to the restored one: leave it out.
      if (inFromHeader && isContinuation(line)) continue;
      inFromHeader = isFromHeader(line);
      fromSeen = fromSeen || inFromHeader;
      if (line.empty() && !fromSeen) {
        sent.push_back(ownFromLine(draft));
        fromSeen = true;
      }
    }
    sent.push_back(checkFromLine(line, headerEnded, notify));
  }
  if (!fromSeen) sent.push_back(ownFromLine(draft));
  return sent;
}

std::string replyFilePath() { return siteConfig.tempDir + "\\" + sessionOptions.userName + ".mai"; }

std::string replyAddress(const std::string& articlePath) {
  std::string address = findHeader(articlePath, "reply-to:");
  if (address.empty()) address = findHeader(articlePath, "from:");
  if (address.empty()) address = sessionOptions.userName + "@" + siteConfig.nodeName;
  return cutText(address);
}

void startDraft(ReplyDraft& draft, const std::string& articlePath) {
  std::string subject = findHeader(articlePath, "subject:");
  draft.replySubject = cutText(subject.compare(0, 4, "Re: ") == 0 ? subject : "Re: " + subject);
  draft.articleMessageId = cutText(findHeader(articlePath, "message-id:"));
  draft.fromValue = cutText(sessionOptions.userName + "@" + siteConfig.nodeName + " (" +
                            sessionOptions.fullName + ")");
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
      cutText("In " + currentGroup + (draft.toAuthor ? " you write:" : " it is written:")));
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

void composeReply(PagerState& state) {
  // The header lookup reads the article by its path.
  closeArticleView(state.article);
  ReplyDraft draft;
  startDraft(draft, state.articlePath);
  const std::string address = replyAddress(state.articlePath);
  termClearAt(1, PromptRow);
  termWrite("Reply-To: ");
  settleRecipient(draft, termReadLine(), address);
  termClearAt(1, PromptRow);
  writeReplyFile(draft, localNow(), state.articlePath);
  for (;;) {
    runEditor(replyFilePath());
    char answer = askSendEditQuit();
    if (answer == 'e') continue;
    if (answer == 'q')
      termWriteLn("quit");
    else
      sendReply(draft);
    break;
  }
  redisplayTo(state, 0);
}
