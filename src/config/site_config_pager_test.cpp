// The static file's keys of the pager's look (pagerstatus, wrap, headers):
// off unless a site turns them on, and a start-up that stops on a value
// they do not take. The rest of the start-up sequence: site_config_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "config/command_line.h"
#include "config/site_config.h"
#include "support/site_config_fixture.h"
#include "support/startup_fixture.h"

using startup_fixture::startupChild;
using test_support::ChildRun;
using test_support::runInChild;

namespace {

using namespace site_config_fixture;

class SiteConfigPagerTest : public SiteConfigFixture {};

}  // namespace

TEST_F(SiteConfigPagerTest, PagerLookKeysAreOffUnlessTurnedOn) {
  struct Case {
    std::string lines;
    int exitCode;
    std::string settled;  ///< status, wrap, headers; or the failure's line
  };
  const Case cases[] = {
      {"", 0, "no no full"},
      {"pagerstatus: yes\r\nwrap: YES\r\nheaders: short\r\n", 0, "yes yes short"},
      {"pagerstatus: no\r\nwrap: no\r\nheaders: full\r\n", 0, "no no full"},
      {"headers: Short\r\n", 0, "no no short"},
      {"pagerstatus: on\r\n", 1, "pagerstatus on in the static file is not yes or no"},
      {"wrap: 1\r\n", 1, "wrap 1 in the static file is not yes or no"},
      {"headers: four\r\n", 1, "headers four in the static file is not full or short"},
  };
  for (const Case& c : cases) {
    writeStandardSite(c.lines);
    const ChildRun run = runInChild(
        [] {
          setDefaultOptions();
          sessionOptions.userName = "alice";
          readSiteConfig();
          const SiteConfig& s = siteConfig;
          return std::string(s.pagerStatus ? "yes" : "no") + (s.wrapLines ? " yes" : " no") +
                 (s.shortHeaders ? " short" : " full");
        },
        startupChild({"WAFFLE=c:/waffle/system/static", "VANTREL_DRIVE_C=" + site.root}));
    EXPECT_EQ(run.exitCode, c.exitCode) << c.lines << run.output;
    if (c.exitCode == 0) {
      EXPECT_EQ(run.result, c.settled) << c.lines;
    } else {
      ASSERT_FALSE(run.lines().empty()) << c.lines;
      EXPECT_EQ(run.lines().back(), c.settled) << run.output;
    }
  }
}
