// The sysop's guide's "A new site, step by step" (docs/sysop-guide.md),
// followed as a sysop follows it:
// its block of commands is run as it stands (with SITE and NEWS pointing into
// an empty scratch folder), a news article is put into the spool, and then
// each command line of the guide's next block starts the built program as a
// caller would, reads the article and sends a reply, which the site's
// sendmail (postfix's, with a private queue) takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "mail_peers.h"
#include "support/scratch_dir.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

const std::string StepsMarker = "<!-- tests/e2e/new_site_test.cpp runs the next block";

using test_support::readHostFile;
using test_support::writeHostFile;

/// The guide's fenced code blocks after the marker: the steps, then the
/// commands that start the programs. Empty when the guide has no marker.
std::vector<std::string> blocksAfterMarker(const std::string& guide, std::size_t count) {
  std::vector<std::string> blocks;
  std::size_t at = guide.find(StepsMarker);
  while (at != std::string::npos && blocks.size() < count) {
    const std::size_t open = guide.find("```", at);
    if (open == std::string::npos) break;
    const std::size_t body = guide.find('\n', open) + 1;
    const std::size_t close = guide.find("\n```", body);
    if (close == std::string::npos) break;
    blocks.push_back(guide.substr(body, close + 1 - body));
    at = close + 4;
  }
  return blocks;
}

/// The value of the block's line "NAME=value"; empty when it has none.
std::string assignedIn(const std::string& block, const std::string& name) {
  std::stringstream in(block);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return "";
}

/// The block with its SITE= and NEWS= lines pointing at the scratch folders.
std::string withFolders(const std::string& block, const std::string& site,
                        const std::string& news) {
  std::stringstream in(block);
  std::string line, text;
  while (std::getline(in, line)) {
    if (line.rfind("SITE=", 0) == 0) line = "SITE='" + site + "'";
    if (line.rfind("NEWS=", 0) == 0) line = "NEWS='" + news + "'";
    text += line + "\n";
  }
  return text;
}

/// Runs a shell script in the source folder (scripts/add-user lies there);
/// its exit status and what it wrote.
int runShell(const std::string& script, const std::string& scratch, std::string& output) {
  const std::string file = scratch + "/steps.sh";
  const std::string log = scratch + "/steps.log";
  writeHostFile(file, "set -e\n" + script, 0755);
  const std::string command = "cd '" + std::string(VANTREL_SOURCE_DIR) +
                              "' && env -i PATH=\"$PATH\" bash '" + file + "' >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  output = readHostFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// One command line of the guide such as `WAFFLE=/srv/waffle/system/static
/// vantrel-local -u alice    # at the console`: the environment words before
/// the program, the program, its words.
struct CommandLine {
  std::vector<std::string> env;
  std::string program;
  std::vector<std::string> args;
};

std::vector<CommandLine> commandLines(const std::string& block, const std::string& guideSite,
                                      const std::string& site) {
  std::vector<CommandLine> lines;
  std::stringstream in(block);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::stringstream words(line);
    std::string word;
    CommandLine command;
    while (words >> word) {
      const std::size_t at = word.find(guideSite);
      if (at != std::string::npos) word.replace(at, guideSite.size(), site);
      if (command.program.empty() && word.find('=') != std::string::npos)
        command.env.push_back(word);
      else if (command.program.empty())
        command.program = word;
      else
        command.args.push_back(word);
    }
    if (!command.program.empty()) lines.push_back(command);
  }
  return lines;
}

}  // namespace

TEST(NewSite, TheGuideStepsGiveASiteWhereACallerReadsAndReplies) {
  VANTREL_NEEDS_TOOL(postfixMissing());
  PostfixQueue queue;
  makePostfixQueue(queue);
  const std::string guide = readHostFile(std::string(VANTREL_SOURCE_DIR) + "/docs/sysop-guide.md");
  const std::vector<std::string> blocks = blocksAfterMarker(guide, 2);
  ASSERT_EQ(blocks.size(), 2u) << "docs/sysop-guide.md has no block after \"" << StepsMarker
                               << "\"";
  const std::string guideSite = assignedIn(blocks[0], "SITE");
  ASSERT_FALSE(guideSite.empty()) << blocks[0];

  char folder[] = "/tmp/vantrel-new-site-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string scratch = folder;
  const std::string site = scratch + "/site";
  const std::string news = scratch + "/news";
  std::string output;
  ASSERT_EQ(runShell(withFolders(blocks[0], site, news), scratch, output), 0) << output;

  // The news software's part: one article in the first joined group.
  writeHostFile(
      news + "/comp/misc/1",
      "From: Bob Jones <bob@far.example.com>\nNewsgroups: comp.misc\nSubject: first light\n"
      "Date: Mon, 5 Jun 1995 12:34:56 GMT\nMessage-ID: <1@far.example.com>\n\n"
      "Is anybody out there?\n");
  writeHostFile(
      scratch + "/edit.sh",
      "#!/bin/sh\nfor last; do :; done\nprintf 'Hello from the new site.\\r\\n' >> \"$last\"\n",
      0755);

  const std::vector<CommandLine> commands = commandLines(blocks[1], guideSite, site);
  ASSERT_FALSE(commands.empty()) << blocks[1];
  int job = 0;
  for (const CommandLine& command : commands) {
    const std::string what = command.program + " " + (command.args.empty() ? "" : command.args[0]);
    Launch how;
    ASSERT_TRUE(command.program == "vantrel" || command.program == "vantrel-local")
        << command.program;
    const bool door = command.program == "vantrel";
    how.binary = door ? doorBinary() : localBinary();
    how.args = command.args;
    how.env = command.env;
    how.env.push_back("EDITOR=" + scratch + "/edit.sh");
    how.env.push_back("TERM=xterm");
    how.env.push_back(queue.environmentEntry());
    // The door is handed the caller's connection as a socket would be.
    how.channel = door ? Channel::SerialPipe : Channel::Console;
    how.rows = door ? 24 : 25;
    auto program = launch(how);
    // What the caller sees, and the key they then press: the selection
    // screen, the article, the reply's questions, the article again.
    const std::pair<const char*, const char*> steps[] = {{"comp.misc Articles: 1", "a "},
                                                         {"Is anybody out there?", "r"},
                                                         {"Reply-To:", "\r"},
                                                         {"<s>end <e>dit <q>uit", "s"},
                                                         {"reply sent", " "},
                                                         {"From: Bob Jones", "n"}};
    for (const auto& [shown, keys] : steps) {
      ASSERT_TRUE(waitForScreen(*program, shown)) << what << "\n" << screenText(*program);
      send(*program, keys);
    }
    EXPECT_EQ(waitExit(*program), 0) << what << "\n"
                                     << screenText(*program) << stderrText(*program);

    // The site's sendmail holds the reply, its text as written.
    const std::vector<std::string> queued = queue.queuedFiles();
    ASSERT_EQ(queued.size(), static_cast<std::size_t>(++job)) << what;
    bool found = false;
    for (const std::string& file : queued) {
      const std::string mail = queue.message(file);
      if (mail.find("Hello from the new site.") == std::string::npos) continue;
      found = true;
      EXPECT_NE(mail.find("From: alice@mysite.example.org (Alice Smith)"), std::string::npos)
          << mail;
      const std::vector<std::string> envelope = queue.envelope(file);
      EXPECT_NE(std::find(envelope.begin(), envelope.end(), "recipient: bob@far.example.com"),
                envelope.end());
    }
    EXPECT_TRUE(found) << what;
    EXPECT_EQ(stderrText(*program).find("no mailer"), std::string::npos) << stderrText(*program);
    EXPECT_EQ(readHostFile(site + "/user/alice/join").substr(0, 12), "comp.misc 1\r") << what;
    // The next caller finds the group new again.
    writeHostFile(site + "/user/alice/join", "comp.misc 0\n");
  }
  fs::remove_all(scratch);
}
