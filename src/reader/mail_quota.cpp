// The count file, <home>\mailcount, is one line: the day and the replies
// sent on it ("2027-01-03 12"), CR LF. A line of another day counts as 0,
// so the count starts again each day without anything removing it. It is
// read and rewritten while "mailcount.lck" beside it is held, so that two
// sessions of one caller sending at once both count. The caller cannot
// write it: it is one of the home's own files that "w" refuses.
#include "reader/mail_quota.h"

#include <vector>

#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/text_file.h"
#include "terminal/terminal.h"

namespace {

std::string countPath() { return siteConfig.userHomeDir + "\\" + MailCountName; }

bool counted() { return !sessionOptions.trusted; }

/// Today's replies as the count file has them now.
int32_t repliesToday() {
  TextReader reader;
  if (!openText(reader, countPath())) return 0;
  return repliesOnDay(readTextLine(reader), mailCountDay(localNow()));
}

/// Makes the count file hold today's number (the lock is held). False when
/// something that is not a readable file stands at its name: then nothing
/// is counted, and so nothing may be sent.
bool writeRepliesToday(int32_t replies) {
  const std::vector<std::string> lines = {mailCountDay(localNow()) + " " + intToText(replies)};
  if (fileOpens(countPath())) {
    atomicRewrite(countPath(), lines, LineEnd::CrLf);
    return true;
  }
  if (publishNewFile(countPath(), lines, LineEnd::CrLf)) return true;
  termSysopLog("cannot count replies in " + countPath() + ": its name is taken");
  return false;
}

}  // namespace

std::string mailCountDay(const LocalTime& now) {
  return zeroPadded(now.year, 4) + "-" + zeroPadded(now.month, 2) + "-" + zeroPadded(now.day, 2);
}

int32_t repliesOnDay(std::string_view line, std::string_view day) {
  if (!line.starts_with(day) || line.size() <= day.size() || line[day.size()] != ' ') return 0;
  const std::string_view number = line.substr(day.size() + 1);
  int64_t replies = 0;
  if (number.size() > 9 || !parseDecimal(number, INT32_MAX, replies)) return 0;
  return static_cast<int32_t>(replies);
}

bool replyAllowedToday() { return !counted() || repliesToday() < siteConfig.mailLimit; }

bool takeReply() {
  if (!counted()) return true;
  FileLock lock;
  lockFile(lock, countPath());
  const int32_t replies = repliesToday();
  const bool allowed = replies < siteConfig.mailLimit && writeRepliesToday(replies + 1);
  unlockFile(lock);
  return allowed;
}

void giveBackReply() {
  if (!counted()) return;
  FileLock lock;
  lockFile(lock, countPath());
  const int32_t replies = repliesToday();
  if (replies > 0) writeRepliesToday(replies - 1);
  unlockFile(lock);
}

std::string mailLimitNotice() {
  return "daily reply limit (" + intToText(siteConfig.mailLimit) + ") reached - nothing sent";
}
