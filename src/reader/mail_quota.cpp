// The count file, <home>\mailcount, is one line: the day and the replies
// sent on it ("2027-01-03 12"), CR LF. A line of another day counts as 0,
// so the count starts again each day without anything removing it. It is
// read and rewritten while "mailcount.lck" beside it is held, so that two
// sessions of one caller sending at once both count. The caller cannot
// write it: it is one of the home's own files that "w" refuses. The
// articles a caller posts are counted the same way in <home>\postcount.
#include "reader/mail_quota.h"

#include <vector>

#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/text_file.h"
#include "terminal/terminal.h"

namespace {

std::string countPath(const DailyCount& count) {
  return siteConfig.userHomeDir + "\\" + count.fileName;
}

bool counted() { return !sessionOptions.trusted; }

/// Today's count as the count file has it now.
int32_t countToday(const DailyCount& count) {
  TextReader reader;
  if (!openText(reader, countPath(count))) return 0;
  return repliesOnDay(readTextLine(reader), mailCountDay(localNow()));
}

/// Makes the count file hold today's number (the lock is held). False when
/// something that is not a readable file stands at its name: then nothing
/// is counted, and so nothing may be sent.
bool writeCountToday(const DailyCount& count, int32_t number) {
  const std::string path = countPath(count);
  const std::vector<std::string> lines = {mailCountDay(localNow()) + " " + intToText(number)};
  if (fileOpens(path)) {
    atomicRewrite(path, lines, LineEnd::CrLf);
    return true;
  }
  if (publishNewFile(path, lines, LineEnd::CrLf)) return true;
  termSysopLog("cannot count in " + path + ": its name is taken");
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

DailyCount replyCount() { return {MailCountName, siteConfig.mailLimit}; }
DailyCount postCount() { return {PostCountName, siteConfig.postLimit}; }

bool allowedToday(const DailyCount& count) { return !counted() || countToday(count) < count.limit; }

bool takeOne(const DailyCount& count) {
  if (!counted()) return true;
  FileLock lock;
  lockFile(lock, countPath(count));
  const int32_t number = countToday(count);
  const bool allowed = number < count.limit && writeCountToday(count, number + 1);
  unlockFile(lock);
  return allowed;
}

void giveBackOne(const DailyCount& count) {
  if (!counted()) return;
  FileLock lock;
  lockFile(lock, countPath(count));
  const int32_t number = countToday(count);
  if (number > 0) writeCountToday(count, number - 1);
  unlockFile(lock);
}

bool replyAllowedToday() { return allowedToday(replyCount()); }
bool takeReply() { return takeOne(replyCount()); }
void giveBackReply() { giveBackOne(replyCount()); }

std::string mailLimitNotice() {
  return "daily reply limit (" + intToText(siteConfig.mailLimit) + ") reached - nothing sent";
}
