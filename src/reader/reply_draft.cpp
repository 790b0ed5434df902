// The reply file's name: one per user in the temporary directory.
#include "reader/reply_draft.h"

#include "config/command_line.h"
#include "config/site_config.h"

std::string replyFilePath() { return siteConfig.tempDir + "\\" + sessionOptions.userName + ".mai"; }
