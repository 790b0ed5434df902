// The static file lookup, the password records, and the start-up
// configuration sequence with its messages and exits, on a scratch Waffle
// installation mapped to drive C:.
#include "config/site_config.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/build_profile.h"
#include "config/command_line.h"
#include "platform/environment.h"
#include "support/site_config_fixture.h"
#include "support/startup_fixture.h"

using startup_fixture::ScratchDir;
using startup_fixture::startupChild;
using test_support::ChildRun;
using test_support::runInChild;

namespace {

using namespace site_config_fixture;

class SiteConfigTest : public SiteConfigFixture {};

}  // namespace

// One file holds many shapes of line, and the cases ask for one key at a time, so a wrong rule
// shows as the value of a neighbouring line. It pins the first line that has a value as the
// winner, keys that match by exact case, and blanks cut from both ends of key and value.
TEST_F(SiteConfigTest, StaticValueLookupRules) {
  // A "#" in the first column makes a comment, while a "#" after blanks is part of a key. Asking
  // for "#spool" therefore gives "spaced"; if the first such line counted, it would give
  // "commented". The two "node" lines without a value are passed over, so "second" wins, and
  // "third" comes too late.
  writeStatic(
      "spool : c:/waffle/spool \r\n"
      "#spool: commented\r\n"
      "  #spool: spaced\r\n"
      "\r\n"
      "node:\r\n"
      "node:   \t\r\n"
      "node: second\r\n"
      "node: third\r\n"
      "Organ: capital\r\n"
      "organ with no colon\r\n"
      "temporary:\t c:\\tmp\t\r\n"
      "user: c:/user: and more\n"  // a bare LF ends a line too
      "forums: local usenet fido\n"
      "uucpname :mysite");  // a last line without a line end
  struct Case {
    std::string key;
    // Empty stands for a key that the lookup does not find.
    std::string value;
  };
  // "organ" finds nothing: "Organ" differs in case, and the line without a colon is no entry. The
  // value of "user" keeps its second colon because the key ends at the first one.
  const Case cases[] = {
      {"spool", "c:/waffle/spool"},
      {"#spool", "spaced"},
      {"node", "second"},
      {"Organ", "capital"},
      {"organ", ""},
      {"organ with no colon", ""},
      {"temporary", "c:\\tmp"},
      {"user", "c:/user: and more"},
      {"forums", "local usenet fido"},
      {"uucpname", "mysite"},
      {"smarthost", ""},
      {"SPOOL", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(staticValue(c.key), c.value) << c.key;
}

TEST_F(SiteConfigTest, StaticFileThatCannotBeOpenedIsAnInputOutputFailure) {
  site.makeDir("waffle/system/static");  // a directory is not a file that opens
  for (const std::string& path : {std::string("c:\\waffle\\nothing"), std::string(StaticPath)}) {
    // The lookup ends the process when the file does not open, so it has to run in a child for the
    // test to go on.
    ChildRun run = runInChild(
        [&path] {
          // The path is set directly, without the start-up sequence, so the failure comes from
          // staticValue itself.
          siteConfig.staticPath = path;
          return staticValue("spool");
        },
        startupChild({"VANTREL_DRIVE_C=" + site.root}));
    EXPECT_NE(run.exitCode, 0) << path;
    // Exit code 1 belongs to the start-up messages about wrong settings, so a file that does not
    // open must give another code.
    EXPECT_NE(run.exitCode, 1) << path;
    // The child ends inside staticValue, so the lambda returns nothing.
    EXPECT_EQ(run.result, "");
    EXPECT_NE((run.output + run.errors).find(path), std::string::npos) << run.errors;
  }
  // The whole sequence: the first static lookup ends the program.
  ChildRun run = runConfig({"WAFFLE=c:/waffle/nothing"});
  EXPECT_EQ(run.exitCode, 2);
  // The path was given with forward slashes, and the message shows it with backslashes.
  EXPECT_NE((run.output + run.errors).find("c:\\waffle\\nothing"), std::string::npos);
}

TEST_F(SiteConfigTest, SequenceSettlesTheConfigurationWithItsLines) {
  writeStandardSite("forums: local usenet fido\r\ntimezone: PST8PDT\r\n");
  ChildRun run = runConfig();
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  // The whole list is compared, so an additional line or a changed order fails as well as a wrong
  // text.
  EXPECT_EQ(run.lines(), (std::vector<std::string>{"forum set: usenet", "time zone: PST8PDT",
                                                   "(no kill file found)", "user: alice"}));
  EXPECT_EQ(
      run.result,
      "static=c:\\waffle\\system\\static\nspool=c:\\spool\ntemp=c:\\tmp\nuserroot=c:\\user\n"
      "waffle=c:\\waffle\nuucp=mysite\nnode=mysite.example\nsmarthost=hub\norgan=Test Site\n"
      "zone=PST8PDT\nversion=1.64\nhome=c:\\user\\alice\njoin=c:\\user\\alice\\join\n"
      "kill=c:\\user\\alice\\kill\nforum=usenet\nfull=Alice Smith\neditor=c:\\usr\\bin\\vi.exe\n");

  // With a kill file there is no kill-file line.
  site.write("user/alice/kill", "");
  run = runConfig();
  EXPECT_EQ(run.exitCode, 0);
  // The kill file just written is empty, so its presence alone is enough to drop the line.
  EXPECT_EQ(run.output.find("(no kill file found)"), std::string::npos);
}

TEST_F(SiteConfigTest, ForumSetNameFromTheStaticFile) {
  struct Case {
    std::string forums;  // the static line's value; "<none>" for no line
    std::string option;  // -s
    std::string chosen;
  };
  // The word "usenet" is chosen wherever it stands in the list, else the first word is. It must
  // match as a whole word: "xusenet usenetx" holds it twice as a part, yet the first word,
  // "xusenet", is taken.
  const Case cases[] = {
      {"local usenet fido", "", "usenet"},
      {"local fido", "", "local"},
      {"usenetx", "", "usenetx"},
      {"usenet", "", "usenet"},
      {"fido usenet", "", "usenet"},
      {"xusenet usenetx", "", "xusenet"},
      {"local usenet", "my set", "my set"},  // -s is used as it is
      {"<none>", "", ""},
  };
  for (const Case& c : cases) {
    writeStandardSite(c.forums == "<none>" ? "" : "forums: " + c.forums + "\r\n");
    const std::string option = c.option;
    ChildRun run = runConfig([&option] { sessionOptions.forumSetName = option; });
    EXPECT_EQ(run.exitCode, 0) << c.forums;
    EXPECT_EQ(field(run, "forum"), c.chosen) << c.forums;
    ASSERT_FALSE(run.lines().empty());
    EXPECT_EQ(run.lines()[0], "forum set: " + c.chosen);
  }
}

// The sources are tried from the strongest down: each step takes one away or leaves it empty and
// expects the next to be used.
TEST_F(SiteConfigTest, FullNameSources) {
  writeStandardSite();
  // The record of bob exists but has an empty name, which is a different case from a user with no
  // record.
  writePassword(passwordRecord({"header"}) + userRecord("alice", "Alice Smith") +
                userRecord("bob", ""));
  // -f first; then the password file; then FULLNAME.
  EXPECT_EQ(field(runConfig({"WAFFLE=c:/waffle/system/static", "FULLNAME=Env Name"},
                            [] { sessionOptions.fullName = "Option Name"; }),
                  "full"),
            "Option Name");
  EXPECT_EQ(field(runConfig({"WAFFLE=c:/waffle/system/static", "FULLNAME=Env Name"}), "full"),
            "Alice Smith");
  // Start-up stops for a user without a join file, so bob needs one for his run to reach the
  // result.
  site.write("user/bob/join", "");
  EXPECT_EQ(field(runConfig({"WAFFLE=c:/waffle/system/static", "FULLNAME=Env Name"},
                            [] { sessionOptions.userName = "bob"; }),
                  "full"),
            "Env Name");

  ChildRun run = runConfig([] { sessionOptions.userName = "bob"; });
  EXPECT_EQ(run.exitCode, 1);
  // The name is settled after the forum set and before the time zone, so no "time zone" line
  // stands before the failure. The forum set is empty because this site has no "forums" line.
  EXPECT_EQ(run.lines(),
            (std::vector<std::string>{"forum set: ", "user bob has no name in the password file",
                                      "  and environment variable FULLNAME not set",
                                      "  and options -f and --fullname not used"}));

  // With -f the password file is not read, so a missing one does no harm.
  ::unlink(site.path("waffle/admin/password").c_str());
  run = runConfig([] { sessionOptions.fullName = "Given"; });
  EXPECT_EQ(run.exitCode, 0) << run.output;
  run = runConfig();
  // Without -f the password file is needed again, and a missing one ends the program with 2, as a
  // static file that does not open does, not with the 1 of a missing name.
  EXPECT_EQ(run.exitCode, 2);
}

TEST_F(SiteConfigTest, StartUpFailures) {
  writeStandardSite();
  struct Case {
    std::vector<std::string> env;
    int exitCode;
    // The end of the output is compared, because lines of earlier steps may stand before it.
    std::vector<std::string> lastLines;
  };
  const std::vector<std::string> versionLines = {
      "WAFVERSION environment variable in wrong format",
      "should be similar to `1.64' (without the quotes)"};
  // An empty WAFFLE counts as unset. A version needs its decimals and nothing after them: "2" and
  // "1.64a" are refused, "2.00" passes.
  const Case cases[] = {
      {{}, 1, {"must set WAFFLE environment variable"}},
      {{"WAFFLE="}, 1, {"must set WAFFLE environment variable"}},
      {{"WAFFLE=c:/waffle/system/static", "WAFVERSION=1.64a"}, 1, versionLines},
      {{"WAFFLE=c:/waffle/system/static", "WAFVERSION=2"}, 1, versionLines},
      {{"WAFFLE=c:/waffle/system/static", "WAFVERSION=2.00"},
       0,
       {"(no kill file found)", "user: alice"}},
  };
  for (const Case& c : cases) {
    ChildRun run = runConfig(c.env);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    std::vector<std::string> lines = run.lines();
    // This must stop the test before the erase below: with fewer lines than expected, the end of
    // the range would lie before the beginning of the vector.
    ASSERT_GE(lines.size(), c.lastLines.size());
    // Keeps the last lines: with four lines printed and two expected, the first two are erased.
    lines.erase(lines.begin(), lines.end() - static_cast<long>(c.lastLines.size()));
    EXPECT_EQ(lines, c.lastLines);
  }
  // The version is kept as the text that was given; as a number it would lose its zeros.
  EXPECT_EQ(field(runConfig({"WAFFLE=c:/waffle/system/static", "WAFVERSION=2.00"}), "version"),
            "2.00");

  ::unlink(site.path("user/alice/join").c_str());
  ChildRun run = runConfig();
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_FALSE(run.lines().empty());
  EXPECT_EQ(run.lines().back(), "join file c:\\user\\alice\\join not found.");
  // The join file is checked before the "user:" line is printed, so a failed start-up must not
  // show that line.
  EXPECT_EQ(run.output.find("user: "), std::string::npos);
}

TEST_F(SiteConfigTest, NewsServerLimitsAndThePlainLogin) {
  struct Case {
    std::string lines;
    int exitCode;
    // In a failing case timeout holds the expected message, and the other two are unused.
    std::string timeout, maxGroups, plainAuth;  ///< the settled values, or the failure's line
  };
  // The group limit is tried on both sides of its upper bound: 999999999 is taken and 1000000000
  // refused. Zero is refused for both limits and does not mean "no limit".
  const Case cases[] = {
      {"", 0, "30", "100000", "no"},
      {"nntptimeout: 1\r\nnntpmaxgroups: 500\r\nnntpplainauth: yes\r\n", 0, "1", "500", "yes"},
      {"nntpplainauth: no\r\n", 0, "30", "100000", "no"},
      {"nntpmaxgroups: 999999999\r\n", 0, "30", "999999999", "no"},
      {"nntpmaxgroups: 0\r\n", 1, "nntpmaxgroups 0: must be a number of groups from 1 to 999999999",
       "", ""},
      {"nntpmaxgroups: 1000000000\r\n", 1,
       "nntpmaxgroups 1000000000: must be a number of groups from 1 to 999999999", "", ""},
      {"nntpmaxgroups: many\r\n", 1,
       "nntpmaxgroups many: must be a number of groups from 1 to 999999999", "", ""},
      {"nntptimeout: 0\r\n", 1, "nntptimeout 0: must be a number of seconds from 1 to 3600", "",
       ""},
  };
  for (const Case& c : cases) {
    writeStandardSite("nntpserver: news.example\r\n" + c.lines);
    const ChildRun run = runNewsConfig();
    EXPECT_EQ(run.exitCode, c.exitCode) << c.lines << run.output;
    if (c.exitCode != 0) {
      ASSERT_FALSE(run.lines().empty()) << c.lines;
      // The message is looked for inside the last line, so other text may stand around it.
      EXPECT_NE(run.lines().back().find(c.timeout), std::string::npos) << run.output;
      // A start-up that failed has no settled values to compare.
      continue;
    }
    EXPECT_EQ(field(run, "timeout"), c.timeout) << c.lines;
    EXPECT_EQ(field(run, "maxgroups"), c.maxGroups) << c.lines;
    EXPECT_EQ(field(run, "plainauth"), c.plainAuth) << c.lines;
  }
}

TEST_F(SiteConfigTest, TimeZoneText) {
  struct Case {
    std::string tz;          // "<unset>" leaves TZ out
    std::string staticZone;  // "timezone:" value; empty for no line
    std::string expected;    // "<clock>" for the C library's abbreviation
  };
  // TZ goes before the static file unless it is empty, and the text ends at its first inner blank,
  // so "EST 5 EDT" gives "EST". A value with a slash or a leading colon is not shown as it stands;
  // the clock is asked for the abbreviation.
  const Case cases[] = {
      {"<unset>", "PST8PDT", "PST8PDT"},
      {"<unset>", "EST 5 EDT", "EST"},
      {"EST 5", "PST8PDT", "EST"},
      {"UTC0", "", "UTC0"},
      {"", "CET-1", "CET-1"},
      {"<unset>", "", "<clock>"},
      {" EST", "", "EST"},  // the blanks a DOS batch file leaves go
      {"  PST8PDT", "EST", "PST8PDT"},
      {"Europe/Berlin", "", "<clock>"},
      {":UTC", "PST8PDT", "<clock>"},
      {"<unset>", "America/Denver", "<clock>"},
      {"5EST", "", "+0000"},  // a zone the clock names no label for: its offset
  };
  for (const Case& c : cases) {
    writeStandardSite(c.staticZone.empty() ? "" : "timezone: " + c.staticZone + "\r\n");
    std::vector<std::string> env = {"WAFFLE=c:/waffle/system/static"};
    // An empty TZ is still passed, as "TZ=", so that set but empty is tested apart from unset.
    if (c.tz != "<unset>") env.push_back("TZ=" + c.tz);
    // The clock's abbreviation under the same TZ, worked out in a child too.
    const std::string clock =
        runInChild([] { return localZoneAbbreviation(); }, startupChild(env)).result;
    ChildRun run = runConfig(env);
    // The expected abbreviation comes from a child with the same environment, so the test does not
    // depend on the zone of the machine it runs on.
    const std::string expected = c.expected == "<clock>" ? clock : c.expected;
    EXPECT_EQ(field(run, "zone"), expected) << "[" << c.tz << "] [" << c.staticZone << "]";
    // The line end is part of the searched text: without it "EST" would also be found in
    // "EST5EDT".
    EXPECT_NE(run.output.find("time zone: " + expected + "\n"), std::string::npos) << run.output;
  }
}

// A site that names no mailer keeps the spool form, and the sysop's log
// says once at start-up that such mail only waits in the spool; one that
// names it, or another mailer, hears nothing of it.
TEST_F(SiteConfigTest, NoMailerIsLoggedOnceAsMailThatIsOnlyQueued) {
  const std::string line = std::string(DeliverableName) +
                           ": warning: no mailer in the static file: replies are only queued as "
                           "UUCP jobs in c:\\spool\\hub, which no Linux transfer program sends; "
                           "set mailer: uux or sendmail\n";
  struct Case {
    const char* mailerLine;
    bool logged;
  } cases[] = {{"", true},
               {"mailer: uucp-spool\r\n", false},
               {"mailer: uux\r\n", false},
               {"mailer: sendmail\r\n", false}};
  for (const Case& c : cases) {
    writeStandardSite();
    std::string text = StandardStatic;
    // erase with a position alone cuts to the end of the text, so the mailer line has to be the
    // last one in StandardStatic. If it were not there at all, erase would throw.
    text.erase(text.find("mailer: uucp-spool\r\n"));
    writeStatic(text + c.mailerLine);
    ChildRun run = runConfig({"WAFFLE=c:/waffle/system/static"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::size_t at = run.errors.find(line);
    EXPECT_EQ(at != std::string::npos, c.logged) << c.mailerLine << run.errors;
    // When the warning was found, the search goes on behind it, so a second one fails the test.
    // When it was not, the search starts at 0, and a warning with other wording fails too.
    EXPECT_EQ(run.errors.find("no mailer", at == std::string::npos ? 0 : at + line.size()),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.output.find("mailer"), std::string::npos) << run.output;
  }
}

TEST_F(SiteConfigTest, EditorAndTheUnconfinedEditorWarning) {
  writeStandardSite();
  site.write("bin/nano", "#!/bin/sh\n");
  ::chmod(site.path("bin/nano").c_str(), 0755);
  struct Case {
    std::string option;  // -e
    std::string envEditor;
    bool trusted;
    std::string editor;
    bool warned;
  };
  // The option -e beats EDITOR, as "/bin/cat" against "vi" shows. The warning needs both an editor
  // that cannot be confined and a user who is not trusted; nano passes in either form of path.
  const Case cases[] = {
      {"", "", false, "c:\\usr\\bin\\vi.exe", false},  // the default is confined by the pager
      {"/bin/cat", "", false, "/bin/cat", true},
      {"", "/bin/cat", false, "/bin/cat", true},
      {"/bin/cat", "vi", false, "/bin/cat", true},
      {"/bin/cat", "", true, "/bin/cat", false},
      {"c:\\bin\\nano", "", false, "c:\\bin\\nano", false},
      {"", "c:/bin/nano", false, "c:/bin/nano", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = {"WAFFLE=c:/waffle/system/static"};
    // An empty envEditor leaves EDITOR out of the environment altogether.
    if (!c.envEditor.empty()) env.push_back("EDITOR=" + c.envEditor);
    ChildRun run = runConfig(env, [&c] {
      sessionOptions.editorPath = c.option;
      sessionOptions.trusted = c.trusted;
    });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The path is kept as it was given, so "c:/bin/nano" keeps its forward slashes.
    EXPECT_EQ(field(run, "editor"), c.editor);
    const bool warned = run.errors.find("cannot be confined") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << c.option << c.envEditor << run.errors;
    if (warned) {
      EXPECT_NE(run.errors.find(c.editor), std::string::npos) << run.errors;
      // The first line end is also the last character, so exactly one line was logged.
      EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;  // one line
      EXPECT_EQ(run.output.find("confined"), std::string::npos);  // never on the channel
    }
  }
  // With neither rnano nor nano on PATH the default vi would run unconfined:
  // the sysop is warned of that too.
  site.write("usr/bin/vi", "#!/bin/sh\n");
  ::chmod(site.path("usr/bin/vi").c_str(), 0755);
  // PATH names a place in the scratch site where this test puts no editor, so the nano under bin
  // is not found through it.
  ChildRun bare = runConfig({"WAFFLE=c:/waffle/system/static", "PATH=" + site.path("empty")},
                            [] { sessionOptions.trusted = false; });
  EXPECT_EQ(bare.errors, std::string(DeliverableName) +
                             ": warning: editor c:\\usr\\bin\\vi.exe cannot be confined for a "
                             "caller who is not trusted\n");
}

TEST_F(SiteConfigTest, EditorWithOptionsAndAnEditorThatIsNotThere) {
  // EDITOR and -e may carry options after the program ("nano -w"): the
  // program is the first word. One that is not found is logged as such, for
  // a trusted user too; the caller never sees the line.
  writeStandardSite();
  site.write("bin/nano", "#!/bin/sh\n");
  ::chmod(site.path("bin/nano").c_str(), 0755);
  struct Case {
    std::string envEditor;
    bool trusted;
    std::string logged;  // the sysop's line after the program's name; empty: none
  };
  // Two blanks before the options must not change the first word. The last case is trusted and
  // still logged: trust silences the warning about confinement, not the one about a missing
  // editor.
  const Case cases[] = {
      {"nano -w", false, ""},
      {"c:/bin/nano  -w -e", false, ""},
      {"/bin/cat -u", false,
       "warning: editor /bin/cat cannot be confined for a caller who is not trusted"},
      {"nanox -w", false, "warning: editor nanox not found"},
      {"c:/no/such/editor -x", true, "warning: editor c:/no/such/editor not found"},
  };
  for (const Case& c : cases) {
    ChildRun run = runConfig({"WAFFLE=c:/waffle/system/static", "EDITOR=" + c.envEditor},
                             [&c] { sessionOptions.trusted = c.trusted; });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The setting keeps the options, although the log line names the program without them.
    EXPECT_EQ(field(run, "editor"), c.envEditor);
    EXPECT_EQ(run.errors,
              c.logged.empty() ? "" : std::string(DeliverableName) + ": " + c.logged + "\n")
        << c.envEditor;
    EXPECT_EQ(run.output.find("editor"), std::string::npos) << run.output;
  }
}

// The suffix counts in steps of 1024 in either case of letter, so " 64k " is 65536 and "16M" is
// 16777216. Zero, a negative number, a fraction and a suffix alone fall back to the default. The
// last value would fit in an int64_t and is still turned down for the default.
TEST_F(SiteConfigTest, ReplyLimitIsBytesOrKilobytesOrMegabytes) {
  struct Case {
    const char* value;
    int64_t limit;
  } cases[] = {
      {"", DefaultReplyLimit},     {"2000", 2000},           {" 64k ", 64 * 1024},
      {"16M", 16 * 1024 * 1024},   {"0", DefaultReplyLimit}, {"-5", DefaultReplyLimit},
      {"1.5m", DefaultReplyLimit}, {"k", DefaultReplyLimit}, {"9999999999999", DefaultReplyLimit},
  };
  for (const Case& c : cases) EXPECT_EQ(replyLimitOf(c.value), c.limit) << c.value;
}

// Zero is a real limit here, unlike in the reply limit, where it means the default. No suffix is
// taken, and 9999999999, more than an int32_t holds, gives the default and not a wrapped number.
TEST(SiteConfig, MailLimitIsANumberOfRepliesADay) {
  struct Case {
    const char* value;
    int32_t limit;
  } cases[] = {
      {"", DefaultMailLimit},
      {"20", 20},
      {" 7 ", 7},
      {"0", 0},  // a site whose guests send no mail
      {"-5", DefaultMailLimit},
      {"5k", DefaultMailLimit},
      {"1.5", DefaultMailLimit},
      {"9999999999", DefaultMailLimit},
  };
  for (const Case& c : cases) EXPECT_EQ(mailLimitOf(c.value), c.limit) << c.value;
}

// Route names are read without regard to case or outer blanks, and an empty value means off.
// countOf returns its second argument when the text is empty or not wholly a number, so "7x" gives
// the default and not 7.
TEST(SiteConfig, PosterNamesARouteAndPostLimitsAreCounts) {
  EXPECT_EQ(posterRouteOf(""), PosterRoute::Off);
  EXPECT_EQ(posterRouteOf("off"), PosterRoute::Off);
  EXPECT_EQ(posterRouteOf(" NNTP "), PosterRoute::Nntp);
  EXPECT_EQ(posterRouteOf("inews"), PosterRoute::Inews);
  EXPECT_EQ(posterRouteOf("uux"), PosterRoute::Uux);
  EXPECT_EQ(countOf("", DefaultPostLimit), DefaultPostLimit);
  EXPECT_EQ(countOf("0", DefaultPostLimit), 0);
  EXPECT_EQ(countOf("7", DefaultPostGroups), 7);
  EXPECT_EQ(countOf("7x", DefaultPostGroups), DefaultPostGroups);
}
