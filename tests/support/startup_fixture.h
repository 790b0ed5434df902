// Helpers for the start-up module tests: the setup of a forked run of
// start-up code with the site's variables cleared, whose terminal output
// (line ends as plain line feeds), standard error and exit code are caught,
// so that exits can be tested in-process. Scratch sites are the shared scratch directories.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/command_line.h"
#include "config/forum_set.h"
#include "config/site_config.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"

namespace startup_fixture {

using test_support::ScratchDir;

/// How a start-up test's child runs (with test_support::runInChild): its
/// standard input is empty, and its standard output (the channel of both
/// profiles when no serial device is named) comes back with plain line feeds.
/// The variables a site or caller would set are cleared first; then the
/// environment entries are set in the child only ("NAME=value"; "NAME" alone
/// unsets).
inline test_support::ChildSetup startupChild(const std::vector<std::string>& environment) {
  test_support::ChildSetup setup;
  setup.environment = {"NET_NAME", "EDITOR", "FULLNAME", "WAFVERSION", "TZ", "WAFFLE"};
  setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
  setup.lineFeedEnds = true;
  return setup;
}

/// A scratch Waffle installation mapped to drive C: ("c:\\waffle"), with the
/// site configuration cleared and the profile's default options.
class ScratchWaffleSite : public ::testing::Test {
 protected:
  ScratchDir site;

  void SetUp() override {
    site.mapDrive('c');
    siteConfig = SiteConfig{};
    siteConfig.waffleDir = "c:\\waffle";
    newsRoot = NewsRoot{};  // the forum sets read by an earlier test are forgotten
    setDefaultOptions();
  }
};

}  // namespace startup_fixture
