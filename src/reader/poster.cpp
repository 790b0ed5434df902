// The post file, tempDir\<user>.pst, holds the head the caller may edit
// (From:, Newsgroups:, Subject:, References:), an empty line, the quote and
// the signature, with CR LF line ends, as the reply file does; it is
// written by the reply composer's writer, so the quote and the signature
// keep to the same reply limit. One session of a user posts at a time: the
// lock beside the file is held from the draft to the last answer. The
// Message-ID is drawn once per draft, so that an article posted again after
// an answer that never came is refused by the server as a duplicate rather
// than posted twice. A post that fails keeps the file and returns to the
// question; one that is refused for its head names the header.
#include "reader/poster.h"

#include <vector>

#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/text_file.h"
#include "reader/from_guard.h"
#include "reader/mail_headers.h"
#include "reader/mail_quota.h"
#include "reader/mail_spool.h"
#include "reader/mailer.h"
#include "reader/post_draft.h"
#include "reader/reply_composer.h"
#include "reader/reply_draft.h"
#include "reader/reply_mime.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "scan/news_source.h"
#include "terminal/terminal.h"

namespace {

/// How one post ended, for the caller and the sysop's log.
struct PostOutcome {
  bool posted = false;               ///< the route took it
  std::vector<std::string> problem;  ///< why not, for the sysop's log
};

const char* routeName() {
  switch (siteConfig.poster) {
    case PosterRoute::Nntp:
      return "nntp";
    case PosterRoute::Inews:
      return "inews";
    case PosterRoute::Uux:
      return "uux";
    case PosterRoute::Off:
      break;
  }
  return "off";
}

/// True when the site carries the group: the news server lists it (asked
/// for that group alone), or it is the group being read or one whose spool
/// folder holds articles.
bool groupCarried(const std::string& group, const std::string& current) {
  if (newsFromServer()) return serverListsGroup(group);
  return group == current || groupHighestNumber(group) > 0;
}

std::string postLimitNotice() {
  return "daily post limit (" + intToText(siteConfig.postLimit) + ") reached - nothing posted";
}

/// The article as the route sends it: every header line in the form a
/// strict reader parses (8-bit text as encoded words), MIME headers for a
/// body that is not ASCII.
std::vector<std::string> encodedArticle(const std::vector<std::string>& lines) {
  const std::vector<std::string> withMime = withMimeHeaders(lines, termCharset());
  std::vector<std::string> sent;
  bool inHeader = true;
  for (const std::string& line : withMime) {
    if (inHeader && line.empty()) inHeader = false;
    if (!inHeader) {
      sent.push_back(line);
      continue;
    }
    for (const std::string& piece : headerLinesToSend(line, termCharset())) sent.push_back(piece);
  }
  return sent;
}

/// Hands the article to the route.
PostOutcome sendArticle(const std::vector<std::string>& lines) {
  PostOutcome outcome;
  if (siteConfig.poster == PosterRoute::Nntp) {
    std::string problem;
    outcome.posted = serverPost(lines, problem);
    if (!outcome.posted) outcome.problem.push_back(problem);
    return outcome;
  }
  MailerCall call;
  std::string text = mailText(lines);
  if (siteConfig.poster == PosterRoute::Inews) {
    // The sysop's options (a server's port: -p), then -h: the text is the
    // whole article, its head first.
    call = {siteConfig.inewsPath, blankSeparatedWords(siteConfig.inewsOptions)};
    call.arguments.push_back("-h");
  } else {
    // A batch of one article for the smart host's rnews, queued only; the
    // sysop's options first (a configuration file: -I, a grade: -g).
    call = {"uux", blankSeparatedWords(siteConfig.uuxOptions)};
    for (const char* word : {"-", "-r"}) call.arguments.push_back(word);
    call.arguments.push_back(siteConfig.smartHost + "!rnews");
    text = "#! rnews " + std::to_string(text.size()) + "\n" + text;
  }
  const MailerOutcome ran = runMailer(call, text);
  outcome.posted = ran.sent;
  if (!outcome.posted)
    outcome.problem = mailerFailureReport(ran, std::string("poster ") + routeName());
  return outcome;
}

/// The copy in the outbox, outbox\news.<n>, as the article was sent.
void writeOutboxCopy(const std::vector<std::string>& lines) {
  const std::string base = outboxDirectory() + "news";
  for (int tries = 0; tries < 100; ++tries)
    if (publishNewFile(nextFreeName(base), lines, LineEnd::CrLf)) return;
  termSysopLog("no outbox name free for the article of " + sessionOptions.userName);
}

/// "p": checks and posts. True when the question is done with (posted);
/// false when the caller is to edit again or quit.
bool postFile(const PostDraft& draft, const std::string& currentGroup) {
  const std::string path = postFilePath();
  if (composedFileSize(path) > siteConfig.replyLimit) {
    termHoldNotice("article longer than " + std::to_string(siteConfig.replyLimit) +
                   " bytes - nothing posted");
    return false;
  }
  TextReader reader;
  if (!openText(reader, path, TextForm::OwnWholeLines)) {
    termHoldNotice("the article file cannot be read - nothing posted");
    return false;
  }
  const std::vector<std::string> lines = readAllTextLines(reader);
  closeText(reader);
  const EditedPost post =
      readEditedPost(lines, draft, static_cast<std::size_t>(siteConfig.postGroups),
                     [&](const std::string& group) { return groupCarried(group, currentGroup); });
  if (!post.refused.empty()) {
    termHoldNotice(post.refused + " - nothing posted");
    return false;
  }
  // The From: line as the reply's: a caller who is not trusted gets vantrel's back.
  bool headerEnded = false;
  OwnHeaders own;
  own.fromLine = post.fromLine.empty() ? "From: " + draft.fromValue
                                       : restoredFromLine(post.fromLine, headerEnded, true);
  if (own.fromLine != post.fromLine && !post.fromLine.empty()) termHoldNotice("From: put back");
  if (siteConfig.poster != PosterRoute::Nntp) own.path = siteConfig.nodeName + "!not-for-mail";
  own.date = rfc5322Date(localNow());
  own.organization = siteConfig.organization;
  own.userAgent = "vantrel/0.9";
  if (!takeOne(postCount())) {
    termHoldNotice(postLimitNotice());
    return true;
  }
  termWriteLn("post");
  const std::vector<std::string> article = encodedArticle(articleLines(post, draft, own));
  const PostOutcome outcome = sendArticle(article);
  std::string groups;
  for (const std::string& group : post.groups) groups += (groups.empty() ? "" : ",") + group;
  termSysopLog("post by " + sessionOptions.userName + " to " + groups + " " + draft.messageId +
               " via " + routeName() + ": " + (outcome.posted ? "posted" : "not posted"));
  if (!outcome.posted) {
    giveBackOne(postCount());
    for (const std::string& line : outcome.problem) termSysopLog("  " + line);
    termHoldNotice("article could not be posted - your text is kept");
    return false;
  }
  writeOutboxCopy(article);
  termHoldNotice("article posted");
  return true;
}

/// The draft written, the editor and the question, under the post file's lock.
void composePost(PostDraft& draft, const std::string& articlePath, const std::string& group) {
  if (!allowedToday(postCount())) {
    termHoldNotice(postLimitNotice());
    return;
  }
  FileLock lock;
  const LockOutcome locked = tryLockFile(lock, postFilePath());
  if (locked == LockOutcome::Busy) termHoldNotice("another article is being written");
  if (locked == LockOutcome::Refused) termLockRefused(postFilePath(), "nothing posted");
  if (locked != LockOutcome::Held) return;
  draft.fromValue = ownFromValue();
  draft.messageId = messageIdText(localNow());
  termClearAt(1, termLayout().promptRow);
  if (writeComposedFile(postFilePath(), draftHeadLines(draft), articlePath))
    termHoldNotice("quote cut at the reply limit of " + std::to_string(siteConfig.replyLimit) +
                   " bytes");
  editUntilSent(
      postFilePath(), "<p>ost <e>dit <q>uit ", 'p', [&] { return postFile(draft, group); },
      "the editor could not be started - nothing posted");
  unlockFile(lock);
}

/// Asks whether to answer by mail, for an article whose Followup-To: says poster.
bool wantsMailInstead() {
  for (;;) {
    termClearAt(1, termLayout().promptRow);
    termWrite("the author asks for answers by mail - answer by mail instead? (y/n) ");
    const uint8_t key = termReadKey();
    if (key == 'y' || key == 'Y') return true;
    if (key == 'n' || key == 'N') return false;
  }
}

}  // namespace

bool postingOn() { return siteConfig.poster != PosterRoute::Off; }

std::string postFilePath() { return siteConfig.tempDir + "\\" + sessionOptions.userName + ".pst"; }

void composeFollowup(const std::string& articlePath) {
  const std::string followupTo = findHeader(articlePath, "followup-to:").value;
  if (asksForMail(followupTo) && wantsMailInstead()) {
    composeReply(articlePath);
    return;
  }
  PostDraft draft;
  draft.newsgroups =
      cutText(followupGroups(findHeader(articlePath, "newsgroups:").value, followupTo));
  draft.subject = cutText(followupSubject(findHeader(articlePath, "subject:").value));
  draft.references = followupReferences(findHeader(articlePath, "references:").value,
                                        findHeader(articlePath, "message-id:").value);
  std::string author = headerSafe(findHeader(articlePath, "from:").value);
  draft.attribution =
      cutText(headerSafe(findHeader(articlePath, "message-id:").value).empty()
                  ? author + " writes:"
                  : "In article " + headerSafe(findHeader(articlePath, "message-id:").value) +
                        ", " + author + " writes:");
  composePost(draft, articlePath, articleTable.group);
}

void composeNewArticle(const std::string& group) {
  PostDraft draft;
  draft.newsgroups = group;
  composePost(draft, "", group);
}
