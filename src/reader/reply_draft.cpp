// The reply file's name, one per user in the temporary directory, and the
// user's own From: value.
#include "reader/reply_draft.h"

#include "base/short_string.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "reader/mail_headers.h"

std::string replyFilePath() { return siteConfig.tempDir + "\\" + sessionOptions.userName + ".mai"; }

std::string withComment(const std::string& prefix, const std::string& comment) {
  if (comment.empty()) return cutText(headerSafe(prefix));
  const std::string line = headerSafe(prefix + " " + quotedComment(comment));
  return line.size() <= MaxText ? line : cutText(headerSafe(prefix));
}

std::string ownFromValue() { return withComment(userAddress(), sessionOptions.fullName); }
