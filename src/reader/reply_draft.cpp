// The reply file's name, one per user in the temporary directory, and the
// user's own From: value.
#include "reader/reply_draft.h"

#include "base/short_string.h"
#include "config/command_line.h"
#include "config/site_config.h"

std::string replyFilePath() { return siteConfig.tempDir + "\\" + sessionOptions.userName + ".mai"; }

std::string ownFromValue() {
  return cutText(sessionOptions.userName + "@" + siteConfig.nodeName + " (" +
                 sessionOptions.fullName + ")");
}
