// Start-up on a scratch Waffle site: the progress lines in their order, every
// configuration failure with its exact lines and exit code, and the edge cases
// of the static, password, forum-set, join and kill files.
#include <functional>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

// Runs the door program on pipes to its end (Q ends any selection screen).
Finished runDoor(const Site& site, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv = {}, bool useSiteEnv = true) {
  return runToEnd(pipeLaunch(doorBinary(), args, useSiteEnv ? site.env(extraEnv) : extraEnv));
}

}  // namespace

TEST(SiteConfig, CompleteStartUpWritesItsLinesInOrder) {
  Site site = makeSite();
  site.setJoin({"comp.misc 0", "rec.food 0"});
  site.setKill({"Subject: spam"});
  Finished run = runDoor(site, {"-u", "alice"});
  EXPECT_EQ(run.code(), 0) << run.output;
  std::vector<std::string> expected = {
      "forum set: usenet",
      "time zone: EST",
      "user: alice",
      "Backing up join file...",
      "Backing up kill file...",
      "group found=comp.misc",
      "basedir=c:\\news\\comp\\misc, basedirsuf=\\",
      "kill: Subject: spam",
      "Reading...",
      "no new articles",
      "group found=rec.food",
      "basedir=c:\\news\\rec\\food, basedirsuf=\\",
      "kill: Subject: spam",
      "Reading...",
      "no new articles",
  };
  ASSERT_GE(run.lines.size(), expected.size()) << run.output;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.lines[i], expected[i]) << i;
  EXPECT_EQ(site.read("user/alice/join.bak"), "comp.misc 0\r\nrec.food 0\r\n");
  EXPECT_EQ(site.read("user/alice/kill.bak"), "Subject: spam\r\n");
  // The program ends with the cursor on row 22 and a line end.
  EXPECT_TRUE(run.output.ends_with("\x1b[22;1f\r\n")) << tail(run.output, 40);
}

TEST(SiteConfig, FailuresGiveTheirLinesAndExitOne) {
  struct Case {
    const char* name;
    std::function<void(Site&)> prepare;
    std::vector<std::string> extraEnv;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases = {
      {"no full name",
       [](Site& site) {
         site.users = {SiteUser{"alice", ""}};
         site.writePassword();
       },
       {},
       {"user alice has no name in the password file",
        "  and environment variable FULLNAME not set", "  and options -f and --fullname not used"}},
      {"WAFVERSION 1.64a",
       [](Site&) {},
       {"WAFVERSION=1.64a"},
       {"WAFVERSION environment variable in wrong format",
        "should be similar to `1.64' (without the quotes)"}},
      {"missing join file",
       [](Site& site) { site.remove("user/alice/join"); },
       {},
       {"join file c:\\user\\alice\\join not found."}},
      {"missing forum-set file",
       [](Site& site) { site.remove("waffle/system/usenet"); },
       {},
       {"could not open forum set file c:\\waffle\\system\\usenet"}},
      {"news directory ending in a colon",
       [](Site& site) { site.write("waffle/system/usenet", "DEFAULT /dir=d:\r\n"); },
       {},
       {"invalid main news dir - cannot end in \":\"",
        "rewritten as d:\\ for Waffle compatability"}},
      {"group with no usable line",
       [](Site& site) { site.setJoin({"a -3"}); },
       {},
       {"not joined to a"}},
  };
  for (auto& c : cases) {
    Site site = makeSite();
    c.prepare(site);
    Finished run = runDoor(site, {"-u", "alice"}, c.extraEnv);
    EXPECT_EQ(run.code(), 1) << c.name << "\n" << run.output;
    for (const auto& line : c.lines)
      EXPECT_TRUE(hasLine(run, line)) << c.name << ": " << line << "\n" << run.output;
  }
}

TEST(SiteConfig, MissingWaffleVariable) {
  Site site = makeSite();
  Finished run = runDoor(site, {"-u", "alice"}, {"VANTREL_DRIVE_C=" + site.root}, false);
  EXPECT_EQ(run.code(), 1);
  EXPECT_TRUE(hasLine(run, "must set WAFFLE environment variable")) << run.output;
}

TEST(SiteConfig, EmptyForumSetNameNamesTheSystemDirectory) {
  Site site = makeSite();
  // The static file has no "forums" key at all.
  site.setStatic(
      "spool: c:\\spool\r\ntemporary: c:\\tmp\r\nuser: c:\\user\r\nwaffle: c:\\waffle\r\n", true);
  Finished run = runDoor(site, {"-u", "alice"});
  EXPECT_EQ(run.code(), 1);
  EXPECT_TRUE(hasLine(run, "forum set: ")) << run.output;
  EXPECT_TRUE(hasLine(run, "could not open forum set file c:\\waffle\\system\\")) << run.output;
}

TEST(SiteConfig, InputOutputFailuresExitWithTheErrorNumber) {
  {
    Site site = makeSite();
    site.remove("waffle/system/static");
    Finished run = runDoor(site, {"-u", "alice"});
    EXPECT_EQ(run.code(), 2) << run.output;  // ENOENT
    EXPECT_NE(run.output.find("c:\\waffle\\system\\static"), std::string::npos) << run.output;
  }
  {
    Site site = makeSite();
    site.write("waffle/admin/password", std::string(300, 'x'));
    Finished run = runDoor(site, {"-u", "alice"});
    EXPECT_EQ(run.code(), 5) << run.output;  // EIO: a short record
    EXPECT_NE(run.output.find("c:\\waffle\\admin\\password"), std::string::npos) << run.output;
  }
}

TEST(SiteConfig, StaticAndForumFilesWithLinuxLineEnds) {
  Site site = makeSite();
  site.setStatic(
      "#spool: c:\\wrong\nspool : c:/spool \nnode:\nnode: second.example\nuser: c:\\user\n"
      "waffle: c:\\waffle\ntemporary: c:\\tmp\nforums: local usenet fido\n",
      true);
  site.write("waffle/system/usenet",
             "  DEFAULT /dir=c:/news/\n"
             "alt.test2 /dir=c:/grp2\n"
             "alt.test /dir=c:/grp1\n"
             "rec.music /dir=d:\n");
  site.write("user/alice/join", "comp.os.ms-windows.programmer 0\nalt.test 0\nrec.music 0\n");
  Finished run = runDoor(site, {"-u", "alice"});
  EXPECT_EQ(run.code(), 0) << run.output;
  EXPECT_TRUE(hasLine(run, "forum set: usenet")) << run.output;
  EXPECT_TRUE(hasLine(run, "basedir=c:\\news\\comp\\os\\ms-windo\\programm, basedirsuf=\\"))
      << run.output;
  EXPECT_TRUE(hasLine(run, "basedir=c:\\grp2, basedirsuf=\\")) << run.output;
  EXPECT_TRUE(hasLine(run, "basedir=d:, basedirsuf=")) << run.output;
}

TEST(SiteConfig, JoinFileEdgeCases) {
  struct Case {
    const char* name;
    std::vector<std::string> join;
    std::vector<std::string> args;
    std::vector<std::string> groupsVisited;
    int code;
  };
  const Case cases[] = {
      {"empty line ends the loop", {"a 5", "", "b 7"}, {}, {"a"}, 0},
      {"-n names the last group", {"a 5", "b 7", "c 0"}, {"-n", "c"}, {"c"}, 0},
      {"-n b visits b and c", {"a 5", "b 7", "c 0"}, {"-n", "b"}, {"b", "c"}, 0},
      {"leading space hides the group", {"  a 5", "b 7"}, {"-n", "a"}, {}, 0},
      {"a group named twice is not visited for ever",
       {"a 1", "b 1", "a 2", "c 0"},
       {},
       {"a", "b"},
       0},
      {"32-bit number", {"a 40000"}, {}, {"a"}, 0},
      {"trailing word reads as 0", {"a 5 x"}, {}, {"a"}, 0},
  };
  for (const auto& c : cases) {
    Site site = makeSite();
    site.setJoin(c.join);
    std::vector<std::string> args = {"-u", "alice"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Finished run = runDoor(site, args);
    EXPECT_EQ(run.code(), c.code) << c.name << "\n" << run.output;
    std::vector<std::string> visited;
    for (const auto& line : run.lines)
      if (line.rfind("group found=", 0) == 0) visited.push_back(line.substr(12));
    EXPECT_EQ(visited, c.groupsVisited) << c.name << "\n" << run.output;
  }
  Site site = makeSite();
  site.setJoin({"  a 5", "b 7"});
  Finished run = runDoor(site, {"-u", "alice", "-n", "a"});
  EXPECT_EQ(run.code(), 0) << run.output;
  EXPECT_TRUE(hasLine(run, "not joined to a - starting at top of join file")) << run.output;
}

TEST(SiteConfig, NoKillFileIsReported) {
  Site site = makeSite();
  Finished run = runDoor(site, {"-u", "alice"});
  EXPECT_EQ(run.code(), 0);
  EXPECT_TRUE(hasLine(run, "(no kill file found)")) << run.output;
  EXPECT_FALSE(hasLine(run, "Backing up kill file..."));
}
