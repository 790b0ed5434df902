// The replies a caller who is not trusted may send in a day (the static
// file's "maillimit"), counted in the home's "mailcount" file so that a
// guest account cannot mass-mail from the site.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/environment.h"

/// The count file's name inside the caller's home; its lock is this + ".lck".
inline constexpr const char* MailCountName = "mailcount";

/// The day a reply is counted on: "YYYY-MM-DD" of the site's local time.
std::string mailCountDay(const LocalTime& now);
/// The replies a count file's line gives for the day: the number after the
/// line's day when that is `day`, else 0 (another day, or a line that is
/// not "day number").
int32_t repliesOnDay(std::string_view line, std::string_view day);

/// True when the caller may send one more reply today: always for a trusted
/// caller. Only looks; takeReply counts.
bool replyAllowedToday();
/// Counts one reply for today while the count file's lock is held: false,
/// counting nothing, when the day's limit is reached already (or the count
/// cannot be written: something else stands at the file's name). A trusted
/// caller is not counted.
bool takeReply();
/// Takes back the reply takeReply counted, for one that was not sent after all.
void giveBackReply();
/// The notice for a caller who has reached the day's limit.
std::string mailLimitNotice();
