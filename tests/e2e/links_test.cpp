// Names vantrel writes at that another may have prepared, proved on the
// built door program: symbolic links planted at the w command's target, at a
// folder on its way and at every lock file are never followed (the target
// stays as it was, the caller is told); the temporary files a killed run
// left are removed at the next start, and nothing else is; a home folder is
// found by its exact name first, by its case alone only when that is
// unambiguous.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

const std::string Group = "comp.misc";
const std::string Precious = "not to be changed\n";

int stepTimeoutMs() { return sanitizerBuild() ? 30000 : 15000; }

/// A site with one article in comp.misc, a file "precious" and an empty
/// folder "elsewhere" for planted links to lead to, and an editor script
/// that leaves the reply as it is.
Site linkSite() {
  Site site = makeSite();
  site.setJoin({Group + " 0"});
  site.write(Site::groupPath(Group) + "/1",
             "From: Bob Jones <bob@far.example.com>\nNewsgroups: comp.misc\n"
             "Subject: widgets\nDate: 5 Jun 1995 12:00:00 GMT\n"
             "Message-ID: <w1@far.example.com>\n\nbody line\nEnd of article.\n");
  site.write("precious", Precious);
  fs::create_directories(site.path("elsewhere"));
  writeScript(site, "bin/edit.sh", "exit 0\n");
  return site;
}

/// The entries of a folder of the site.
std::set<std::string> entriesOf(const Site& site, const std::string& relative) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(site.path(relative)))
    names.insert(entry.path().filename());
  return names;
}

/// The notice of a lock file that is refused.
std::string lockNotice(const std::string& name, const std::string& outcome) {
  return name + " is not a plain file - " + outcome + " - press any key ";
}

const Step OpenArticle = {"more on later screen(s)", "a "};
const Step LeaveGroup = {"End of article.", "n"};

}  // namespace

TEST(Links, PlantedLinksLeaveTheirTargetsAloneAndTheCallerIsTold) {
  struct Case {
    const char* name;
    std::vector<std::string> links;  ///< site paths made links to "precious"
    bool trusted;
    std::vector<Step> steps;
    const char* join;    ///< the join file after the run
    const char* logged;  ///< the end of the refused lock's path in the sysop's log, if any
  };
  const std::string refused = RefusedNameNotice;
  const Case cases[] = {
      {"w at a link in the home",
       {"user/alice/notes"},
       false,
       {OpenArticle,
        {"End of article.", "w"},
        {"file name: ", "notes\r"},
        {refused, " "},
        LeaveGroup},
       "comp.misc 1\r\n",
       nullptr},
      {"w through a folder of the home that is a link",
       {},
       false,
       {OpenArticle,
        {"End of article.", "w"},
        {"file name: ", "away/notes\r"},
        {refused, " "},
        LeaveGroup},
       "comp.misc 1\r\n",
       nullptr},
      {"w at a dangling link in the home",
       {"user/alice/gone"},
       false,
       {OpenArticle,
        {"End of article.", "w"},
        {"file name: ", "gone\r"},
        {refused, " "},
        LeaveGroup},
       "comp.misc 1\r\n",
       nullptr},
      {"trusted w at a link",
       {"user/alice/notes"},
       true,
       {OpenArticle,
        {"End of article.", "w"},
        {"file name: ", "c:\\user\\alice\\notes\r"},
        {refused, " "},
        LeaveGroup},
       "comp.misc 1\r\n",
       nullptr},
      {"join.lck",
       {"user/alice/join.lck"},
       false,
       {OpenArticle, LeaveGroup, {lockNotice("join.lck", "join file not updated"), " "}},
       "comp.misc 0\r\n",
       "\\alice\\join.lck"},
      {"kill.lck",
       {"user/alice/kill.lck"},
       false,
       {OpenArticle,
        {"End of article.", "k"},
        {"this group: <s>ubject", "S"},
        {lockNotice("kill.lck", "kill file not updated"), " "}},
       "comp.misc 1\r\n",
       "\\alice\\kill.lck"},
      {"the reply lock",
       {"tmp/alice.mai.lck"},
       false,
       {OpenArticle,
        {"End of article.", "r"},
        {lockNotice("alice.mai.lck", "nothing sent"), " "},
        LeaveGroup},
       "comp.misc 1\r\n",
       "\\tmp\\alice.mai.lck"},
      {"the sequence file's lock",
       {"waffle/system/seqf.lck"},
       false,
       {OpenArticle,
        {"End of article.", "r"},
        {"Reply-To: ", "\r"},
        {SendQuestion, "s"},
        {lockNotice("seqf.lck", "no mail job made"), " "},
        {"mail could not be sent - your reply is kept - press any key ", " "},
        LeaveGroup},
       "comp.misc 1\r\n",
       "\\system\\seqf.lck"},
  };
  for (const Case& c : cases) {
    Site site = linkSite();
    for (const std::string& link : c.links)
      ASSERT_EQ(::symlink(site.path("precious").c_str(), site.path(link).c_str()), 0) << link;
    ASSERT_EQ(::symlink(site.path("elsewhere").c_str(), site.path("user/alice/away").c_str()), 0);
    Session session = startSession(editorDoorLaunch(site, c.trusted ? std::vector<std::string>{"-t"}
                                                                    : std::vector<std::string>{}),
                                   c.steps);
    EXPECT_EQ(runSession(session, stepTimeoutMs()), "") << c.name;
    EXPECT_EQ(sessionExitCode(session), 0) << c.name << "\n" << tail(session.program->output);
    EXPECT_EQ(site.read("precious"), Precious) << c.name;
    EXPECT_TRUE(entriesOf(site, "elsewhere").empty()) << c.name;
    EXPECT_EQ(site.joinText(), c.join) << c.name;
    for (const std::string& link : c.links)
      EXPECT_TRUE(fs::is_symlink(site.path(link))) << c.name << ": " << link;
    if (c.logged != nullptr) {
      EXPECT_NE(stderrText(*session.program).find(std::string(c.logged) + " is not a plain file"),
                std::string::npos)
          << c.name << "\n"
          << stderrText(*session.program);
    }
  }
}

TEST(Links, TrustedWriteMayPassAFolderLinkButNotALinkAtTheName) {
  Site site = linkSite();
  ASSERT_EQ(::symlink(site.path("elsewhere").c_str(), site.path("user/alice/away").c_str()), 0);
  Session session = startSession(editorDoorLaunch(site, {"-t"}),
                                 {OpenArticle,
                                  {"End of article.", "w"},
                                  {"file name: ", "c:\\user\\alice\\away\\notes\r"},
                                  {WrittenNotice, " "},
                                  LeaveGroup});
  ASSERT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  EXPECT_NE(site.read("elsewhere/notes").find("body line\r\n"), std::string::npos);
}

TEST(Links, StartRemovesOnlyItsOwnOldTemporaries) {
  Site site = linkSite();
  site.write("user/alice/kill", "Subject: spam\r\n");
  fs::create_directories(site.path("spool/hub"));
  fs::create_directories(site.path("spool/outbox"));
  // What runs killed while writing left: a rewrite's temporary of the join,
  // kill and reply-count files, a mail job's files, the sequence file's and
  // an outbox copy's.
  const char* const leftovers[] = {
      "user/alice/.join.Ab12Cd",        "user/alice/.kill.zz9ZZ9",
      "spool/hub/.0041.XQT.q1W2e3",     "spool/hub/.0041.DAT.AAAAAA",
      "spool/hub/.0042.cmd.x0x0x0",     "waffle/system/.seqf.Zx98Cv",
      "spool/outbox/.far.exa.1.Kp3Lm9", "user/alice/.mailcount.Mc0unt",
  };
  // Names vantrel does not give its temporaries, one written a moment ago,
  // and a link where a leftover would be: all kept.
  const char* const kept[] = {
      "user/alice/.joinx.Ab12Cd",   "user/alice/.join.Ab12C",   "user/alice/.notes.Ab12Cd",
      "user/alice/join.Ab12Cd",     "user/alice/.join.Ab12Cd~", "spool/hub/.041.cmd.Ab12Cd",
      "spool/hub/.0041.txt.Ab12Cd", "spool/hub/0041.cmd",       "waffle/system/.static.Ab12Cd",
      "spool/outbox/.far.Ab12Cd",   "tmp/.join.Ab12Cd",
  };
  const char* const fresh = "user/alice/.join.Fresh1";
  const char* const link = "spool/hub/.0043.cmd.Link00";
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : leftovers) {
    site.write(name, "partial");
    fs::last_write_time(site.path(name), old);
  }
  for (const char* name : kept) {
    site.write(name, "someone else's");
    fs::last_write_time(site.path(name), old);
  }
  site.write(fresh, "being written");
  ASSERT_EQ(::symlink(site.path("precious").c_str(), site.path(link).c_str()), 0);

  Session session = startSession(editorDoorLaunch(site), {OpenArticle, LeaveGroup});
  ASSERT_EQ(runSession(session, stepTimeoutMs()), "");
  EXPECT_EQ(sessionExitCode(session), 0);
  for (const char* name : leftovers) EXPECT_FALSE(site.exists(name)) << name;
  for (const char* name : kept) EXPECT_EQ(site.read(name), "someone else's") << name;
  EXPECT_EQ(site.read(fresh), "being written");
  EXPECT_TRUE(fs::is_symlink(site.path(link)));
  EXPECT_EQ(site.read("precious"), Precious);
}

TEST(Links, HomeIsFoundByItsExactNameFirstAndByCaseOnlyWhenUnambiguous) {
  struct Case {
    std::vector<std::string> homes;  ///< folders under user\ with a join file
    std::string user;                ///< the -u name
    const char* used;                ///< the home read (its join.bak made); nullptr: refused
  };
  const Case cases[] = {
      {{"alice"}, "alice", "alice"},
      {{"alice"}, "ALICE", "alice"},  // the one folder of that name in any case
      {{"demo", "DEMO"}, "DEMO", "DEMO"},
      {{"demo", "DEMO"}, "demo", "demo"},
      {{"demo", "DEMO"}, "Demo", nullptr},  // which of the two is Demo's?
      {{"demo", "DEMO", "Demo"}, "DeMo", nullptr},
  };
  for (const Case& c : cases) {
    Site site = makeSite();
    site.remove("user/alice");
    for (const std::string& home : c.homes) site.setJoin({Group + " 0"}, home);
    Launch how;
    how.binary = doorBinary();
    how.args = {"-u", c.user, "-f", "Eve"};
    how.env = site.env();
    how.channel = Channel::SerialPipe;
    Finished run = runToEnd(how);
    for (const std::string& home : c.homes) {
      const bool used = c.used != nullptr && home == c.used;
      EXPECT_EQ(site.exists("user/" + home + "/join.bak"), used) << c.user << " " << home;
    }
    EXPECT_EQ(entriesOf(site, "user").size(), c.homes.size()) << c.user;
    if (c.used != nullptr) {
      EXPECT_EQ(run.code(), 0) << c.user << "\n" << run.output;
      continue;
    }
    EXPECT_EQ(run.code(), 1) << c.user;
    EXPECT_NE(run.output.find("user " + c.user + " has no home folder of that name, and "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" differ from it only in case"), std::string::npos) << run.output;
  }
}
