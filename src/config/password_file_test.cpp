// The password file's records and fields, and the caller's full name found
// there, on a scratch Waffle installation mapped to drive C:.
#include "config/password_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "config/command_line.h"
#include "config/site_config.h"
#include "support/site_config_fixture.h"
#include "support/startup_fixture.h"

namespace {

using namespace site_config_fixture;

class PasswordFileTest : public SiteConfigFixture {};

}  // namespace

TEST_F(PasswordFileTest, PasswordFieldsAreSplitAtBareLineFeeds) {
  const std::string record = passwordRecord({"alice", "x", "", "", "", "Alice Smith", "rest"});
  EXPECT_EQ(passwordField(record, 0), "alice");
  EXPECT_EQ(passwordField(record, 1), "x");
  EXPECT_EQ(passwordField(record, 2), "");
  EXPECT_EQ(passwordField(record, 5), "Alice Smith");
  // The last field runs to the end of the record, its padding included.
  EXPECT_EQ(passwordField(record, 6), record.substr(record.find("rest")));
  EXPECT_EQ(passwordField(record, 7), "");
  EXPECT_EQ(passwordField(record, 40), "");
  // A CR belongs to its field; a record without a line feed is one field.
  EXPECT_EQ(passwordField(passwordRecord({"bob\r", "x"}), 0), "bob\r");
  EXPECT_EQ(passwordField(std::string(256, 'n'), 0), std::string(255, 'n'));
}

TEST_F(PasswordFileTest, FindFullNameSearchesTheUserRecords) {
  const std::string header = passwordRecord({"alice", "x", "", "", "", "Header Name"});
  writePassword(header + userRecord("bob", "Bob Jones") + userRecord("alice", "") +
                userRecord("alice", "Alice Smith") + userRecord("alice", "Later Alice"));
  struct Case {
    std::string user;
    std::string fullName;
  };
  const Case cases[] = {
      {"alice", "Alice Smith"},  // the header is never a user; an empty name goes on
      {"bob", "Bob Jones"},
      {"Alice", ""},  // case counts
      {"carol", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    sessionOptions.userName = c.user;
    EXPECT_EQ(findFullName(siteConfig.waffleDir, sessionOptions.userName), c.fullName) << c.user;
  }
  writePassword(header);
  sessionOptions.userName = "alice";
  EXPECT_EQ(findFullName(siteConfig.waffleDir, sessionOptions.userName), "");
}

TEST_F(PasswordFileTest, PasswordFileFailures) {
  const std::string header = passwordRecord({"header"});
  struct Case {
    std::string bytes;  // "<missing>" for no file
    std::string user;
    int exitCode;
    std::string fullName;
  };
  const Case cases[] = {
      {"<missing>", "alice", 2, ""},
      {header + std::string(44, 'x'), "alice", 5, ""},  // 300 bytes: the second record is short
      {std::string(100, 'x'), "alice", 5, ""},          // the header itself is short
      {"", "alice", 5, ""},
      // A name found before the short record ends the search first.
      {header + userRecord("alice", "Alice Smith") + std::string(88, 'x'), "alice", 0,
       "Alice Smith"},
      {header + userRecord("alice", "Alice Smith") + std::string(88, 'x'), "bob", 5, ""},
  };
  for (const Case& c : cases) {
    if (c.bytes == "<missing>")
      ::unlink(site.path("waffle/admin/password").c_str());
    else
      writePassword(c.bytes);
    ChildRun run = runInChild(
        [&c] {
          siteConfig.waffleDir = "c:\\waffle";
          sessionOptions.userName = c.user;
          return findFullName(siteConfig.waffleDir, sessionOptions.userName);
        },
        startupChild({"VANTREL_DRIVE_C=" + site.root}));
    EXPECT_EQ(run.exitCode, c.exitCode) << c.bytes.size() << " " << c.user;
    EXPECT_EQ(run.result, c.fullName);
    if (c.exitCode != 0) {
      EXPECT_NE((run.output + run.errors).find("c:\\waffle\\admin\\password"), std::string::npos);
    }
  }
}
