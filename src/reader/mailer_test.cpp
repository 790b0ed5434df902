// The mail programs' calls as they arrive, the text they read, and the
// report of a run that did not send.
#include "reader/mailer.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace {

class MailerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records its arguments, one a line, and its input.
    const std::string record = "for a in \"$@\"; do echo \"$a\"; done > " + scratch.root +
                               "/args\ncat > " + scratch.root + "/input\n";
    scratch.writeScript("bin/uux", record);
    scratch.writeScript("bin/sendmail", record +
                                            "echo 'sendmail: fatal: no queue' >&2\n"
                                            "echo 'second line' >&2\nexit 75\n");
  }
  test_support::ScratchDir scratch{"mailer"};
  test_support::ScopedVariable path{"PATH", scratch.root + "/bin:/bin:/usr/bin"};
};

TEST_F(MailerTest, RecipientArrivesAsOneArgumentWithTheMailOnStandardInput) {
  const std::string recipient = "far!bob $(id);x|y";
  MailerOutcome uux = runMailer(uuxCall({"-g", "A"}, "hub", recipient), "To: x\n\nhi\n");
  EXPECT_TRUE(uux.sent);
  EXPECT_EQ(scratch.read("args"), "-g\nA\n-p\n-r\nhub!rmail\n(" + recipient + ")\n");
  EXPECT_EQ(scratch.read("input"), "To: x\n\nhi\n");

  MailerOutcome sendmail =
      runMailer(sendmailCall(scratch.root + "/bin/sendmail", {}, "alice@node", "-bob"), "a\n");
  EXPECT_FALSE(sendmail.sent);
  EXPECT_EQ(scratch.read("args"), "-oi\n-f\nalice@node\n--\n-bob\n");
  EXPECT_EQ(sendmail.exitCode, 75);
}

TEST_F(MailerTest, FailureReportGivesTheExitCodeOrStartErrorAndStandardError) {
  MailerOutcome failed = runMailer(sendmailCall("sendmail", {}, "a@b", "c@d"), "x\n");
  EXPECT_EQ(mailerFailureReport(failed, "mailer"),
            (std::vector<std::string>{"mailer sendmail exited with code 75",
                                      "  sendmail: fatal: no queue", "  second line"}));
  MailerOutcome missing = runMailer(sendmailCall("/nonexistent/sendmail", {}, "a@b", "c@d"), "x\n");
  EXPECT_FALSE(missing.sent);
  EXPECT_EQ(mailerFailureReport(missing, "poster inews"),
            (std::vector<std::string>{
                "poster inews /nonexistent/sendmail could not be started - error number 2"}));
}

TEST_F(MailerTest, SendmailTextHasNoEnvelopeLine) {
  const std::vector<std::string> sent = {"From alice  Mon, 5 Jun 95 remote from node",
                                         "Received: by node (vantrel)",
                                         "       via UUCP; date",
                                         "To: bob",
                                         "",
                                         "From the body"};
  EXPECT_EQ(mailText(withoutEnvelope(sent)),
            "Received: by node (vantrel)\n       via UUCP; date\nTo: bob\n\nFrom the body\n");
  // A trusted caller's file that starts with its header keeps every line.
  const std::vector<std::string> edited = {"To: bob", "", "text"};
  EXPECT_EQ(withoutEnvelope(edited), edited);
}

}  // namespace
