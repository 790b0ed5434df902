// The daily reply count of a caller who is not trusted: the count file's
// line, the limit, a new day, and a trusted caller who is never counted.
#include "reader/mail_quota.h"

#include <gtest/gtest.h>

#include <string>

#include "config/command_line.h"
#include "config/site_config.h"
#include "support/reply_fixture.h"

namespace {

class MailQuota : public reply_fixture::ReplySite {
 protected:
  // The base set-up goes first, so that whatever it sets, the guest session and the limit of 2
  // hold for the test.
  void SetUp() override {
    ReplySite::SetUp();
    sessionOptions.trusted = false;
    siteConfig.mailLimit = 2;
  }
  std::string today() const { return mailCountDay(localNow()); }
};

}  // namespace

TEST(MailCount, DayAndLine) {
  EXPECT_EQ(mailCountDay(LocalTime{2027, 1, 3, 0, 7, 5, 0, 0}), "2027-01-03");
  EXPECT_EQ(mailCountDay(LocalTime{992, 12, 31, 0, 0, 0, 0, 0}), "0992-12-31");
  // "2027-01-0312" begins with the day but has no blank after it, and 9999999999 is longer than
  // the nine digits accepted, so both count as 0.
  struct Case {
    const char* line;
    int32_t replies;
  } cases[] = {
      {"2027-01-03 12", 12},
      {"2027-01-03 0", 0},
      {"2027-01-02 12", 0},  // another day
      {"2027-01-03", 0},
      {"2027-01-03 ", 0},
      {"2027-01-03 1x", 0},
      {"2027-01-0312", 0},
      {"2027-01-03 -1", 0},
      {"", 0},
      {"2027-01-03 9999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(repliesOnDay(c.line, "2027-01-03"), c.replies) << c.line;
}

// The count goes 1, 2, and the third takeReply is refused without rewriting the file.
// giveBackReply then lowers it to 1, which is below the limit again.
TEST_F(MailQuota, CountsUpToTheLimitAndGivesBackAReplyNotSent) {
  EXPECT_TRUE(replyAllowedToday());
  EXPECT_FALSE(exists("user/alice/mailcount"));
  EXPECT_TRUE(takeReply());
  EXPECT_EQ(read("user/alice/mailcount"), today() + " 1\r\n");
  EXPECT_TRUE(takeReply());
  EXPECT_FALSE(replyAllowedToday());
  EXPECT_FALSE(takeReply());
  EXPECT_EQ(read("user/alice/mailcount"), today() + " 2\r\n");
  giveBackReply();
  EXPECT_EQ(read("user/alice/mailcount"), today() + " 1\r\n");
  EXPECT_TRUE(replyAllowedToday());
  EXPECT_EQ(mailLimitNotice(), "daily reply limit (2) reached - nothing sent");
}

TEST_F(MailQuota, ANewDayStartsAtNothingAndNoLimitStopsATrustedCaller) {
  write("user/alice/mailcount", "1999-01-01 2\r\n");
  EXPECT_TRUE(takeReply());
  EXPECT_EQ(read("user/alice/mailcount"), today() + " 1\r\n");

  siteConfig.mailLimit = 0;  // a site whose guests send no mail
  EXPECT_FALSE(replyAllowedToday());
  EXPECT_FALSE(takeReply());

  // A trusted caller returns before the file is opened, so the count of 1 stays through both
  // calls.
  sessionOptions.trusted = true;
  EXPECT_TRUE(replyAllowedToday());
  EXPECT_TRUE(takeReply());
  giveBackReply();
  EXPECT_EQ(read("user/alice/mailcount"), today() + " 1\r\n");
}

// A directory stands at the count file's name. It reads as no replies, which is under the limit,
// but the new count cannot be published there, so takeReply refuses.
TEST_F(MailQuota, ACountThatCannotBeWrittenSendsNothing) {
  scratch.makeDir("user/alice/mailcount");
  EXPECT_FALSE(takeReply());
}
