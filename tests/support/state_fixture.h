// Test support for the reading-state modules: a scratch user directory
// ("c:\home\alice") on a scratch drive c:, with the site values that point at
// its join and kill files, built on the shared scratch directory and runs.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "config/site_config.h"
#include "scan/article_table.h"
#include "state/join_file.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"
#include "terminal/terminal.h"

namespace state_fixture {

/// The group the tests pass to the join and kill file functions.
inline std::string currentGroup;

class ScratchHome : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.mapDrive('c');
    scratch.makeDir("home/alice");
    scratch.makeDir("tmp");
    siteConfig = SiteConfig{};
    siteConfig.tempDir = "c:\\tmp";
    siteConfig.userHomeDir = "c:\\home\\alice";
    siteConfig.joinPath = "c:\\home\\alice\\join";
    siteConfig.killPath = "c:\\home\\alice\\kill";
    currentGroup.clear();
    joinState.joinedGroupCount = 0;
    articleTable.count = 0;
    articleTable.highestRead = 0;
  }
  void TearDown() override { termFlush(); }

  /// Host path of a file in the user directory.
  std::string home(const std::string& name) const { return scratch.path("home/alice/" + name); }

  void writeHome(const std::string& name, const std::string& bytes) const {
    scratch.write("home/alice/" + name, bytes);
  }
  std::string readHome(const std::string& name) const { return scratch.read("home/alice/" + name); }
  bool existsHome(const std::string& name) const { return std::filesystem::exists(home(name)); }

  /// Runs the call here with the keys to read, returning what it wrote to the terminal.
  template <typename Call>
  std::string captureOutput(Call call, std::string_view keys = {}) const {
    return test_support::captureOutput(call, keys);
  }

  test_support::ScratchDir scratch{"state"};
};

/// True when the text holds the piece.
inline bool holds(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

}  // namespace state_fixture
