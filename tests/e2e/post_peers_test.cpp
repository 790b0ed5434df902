// A follow-up posted by the door, seen by another newsreader: tin, reading
// the same private INN, shows it threaded under the article it answers.
#include <unistd.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "driver.h"
#include "mail_peers.h"
#include "posting.h"
#include "scripted.h"
#include "site.h"
#include "support/inn_server.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

constexpr const char* Tin = "/usr/bin/tin";

std::string tinMissing() {
  return ::access(Tin, X_OK) == 0 ? "" : "tin is not installed (Debian package tin)";
}

/// tin reading the server at the port, in a home of its own that
/// subscribes to the group alone.
Launch tinOn(const Site& site, int port) {
  site.write("tinhome/.newsrc", PostGroup + ": \n");
  Launch how;
  how.binary = Tin;
  // -r: read from the server, -g/-p: which one, -q: no check for new
  // groups, -d: no descriptions; the group named is the only one shown.
  how.args = {"-r", "-g", "127.0.0.1", "-p", std::to_string(port), "-q", "-d", PostGroup};
  how.env = {"HOME=" + site.path("tinhome"), "TERM=vt100", "LANG=C", "LC_ALL=C"};
  how.cols = 80;
  how.rows = 24;
  return how;
}

}  // namespace

TEST(PostPeers, TinShowsTheFollowUpThreadedUnderTheArticleItAnswers) {
  VANTREL_NEEDS_TOOL(rnanoMissing());
  VANTREL_NEEDS_TOOL(tinMissing());
  auto inn = innWithFollowedUp();
  VANTREL_NEEDS_INN(*inn);
  Site site = postingSite("nntp");
  auto door = launch(doorOf(site, test_support::innReaderAddress(*inn)));
  ASSERT_TRUE(openFollowupInRnano(*door)) << screenText(*door) << stderrText(*door);
  ASSERT_TRUE(typeAndLeave(*door, "Round enough for me.")) << screenText(*door);
  ASSERT_TRUE(postAndSee(*door, Posted)) << screenText(*door) << stderrText(*door);
  EXPECT_EQ(quitAll(*door), 0) << tail(door->output);

  auto tin = launch(tinOn(site, inn->readerPort));
  // A first run shows tin's welcome page; then the group's index.
  ASSERT_TRUE(waitForScreen(*tin, "Press <RETURN> to continue", 60000)) << screenText(*tin);
  send(*tin, "\r");
  // One thread (1B) of two unread articles (2+), its row counting the two.
  ASSERT_TRUE(waitForScreen(*tin, PostGroup + " (1B 2+", 60000)) << screenText(*tin);
  const std::regex threadRow("\n +1 +[^ ]* +2 +[0-9]+ +widgets +Bob Jones");
  EXPECT_TRUE(waitUntil(
      *tin, [&] { return std::regex_search(screenText(*tin), threadRow); }, 30000))
      << screenText(*tin);
  // The thread's page: the article answered, then the follow-up on the row under it.
  send(*tin, "l");
  const std::regex followupRow(
      "widgets +Bob Jones *\n +2 +[^ ]* +\\[ *[0-9]+\\] +`-> +Alice Smith");
  EXPECT_TRUE(waitUntil(
      *tin, [&] { return std::regex_search(screenText(*tin), followupRow); }, 30000))
      << screenText(*tin);
  // Q leaves tin at once, from any page.
  send(*tin, "Q");
  EXPECT_EQ(waitExit(*tin, 30000), 0) << screenText(*tin);
}
