// Helpers for the start-up module tests: a forked run of start-up code with
// the site's variables cleared, whose terminal output (line ends as plain
// line feeds), standard error and exit code are caught, so that exits can be
// tested in-process. Scratch sites are the shared scratch directories.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/command_line.h"
#include "config/site_config.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"

namespace startup_fixture {

using test_support::ScratchDir;

/// Runs body in a child whose standard input is empty and whose standard
/// output (the channel of both profiles when no serial device is named) and
/// standard error are caught. The variables a site or caller would set are
/// cleared first; then the environment entries are set in the child only
/// ("NAME=value"; "NAME" alone unsets).
inline test_support::ChildRun runInChild(const std::vector<std::string>& environment,
                                         const std::function<std::string()>& body) {
  test_support::ChildSetup setup;
  setup.environment = {"NET_NAME", "EDITOR", "FULLNAME", "WAFVERSION", "TZ", "WAFFLE"};
  setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
  test_support::ChildRun run = test_support::runInChild(body, setup);
  std::erase(run.output, '\r');
  return run;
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
    setDefaultOptions();
  }
};

}  // namespace startup_fixture
