// Test support for the reply composer and the mail spooler: a scratch Waffle
// site on drive c: with the user, temporary, spool and Waffle directories and
// the site and session values that go with it, built on the shared scratch
// directory and runs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/environment.h"
#include "reader/reply_composer.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"
#include "terminal/terminal.h"

namespace reply_fixture {

/// The article the tests reply to, as a DOS path.
inline constexpr const char* ArticlePath = "c:\\news\\comp\\misc\\121";
/// Tuesday, 3 November 1992, 14:05:09, seven hours west of UTC.
inline const LocalTime FixedTime{1992, 11, 3, 2, 14, 5, 9, -420};
/// The From: line the composer writes for the user.
inline const std::string OwnFrom = "From: alice@mysite.example.org (Alice Smith)";

class ReplySite : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.mapDrive('c');
    for (const char* dir : {"tmp", "user/alice", "user/bob", "news/comp/misc", "spool/hub",
                            "spool/outbox", "waffle/system", "waffle/uucp"})
      scratch.makeDir(dir);
    siteConfig = SiteConfig{};
    siteConfig.tempDir = "c:\\tmp";
    siteConfig.userRootDir = "c:\\user";
    siteConfig.userHomeDir = "c:\\user\\alice";
    siteConfig.spoolDir = "c:\\spool";
    siteConfig.smartHost = "hub";
    siteConfig.waffleDir = "c:\\waffle";
    siteConfig.wafVersion = "1.64";
    siteConfig.uucpName = "mysite";
    siteConfig.nodeName = "mysite.example.org";
    siteConfig.organization = "Example Org";
    siteConfig.timeZone = "MST";
    sessionOptions = SessionOptions{};
    sessionOptions.userName = "alice";
    sessionOptions.fullName = "Alice Smith";
    sessionOptions.trusted = true;
    articleTable.group = "comp.misc";
    clearHeaderCache();
  }
  void TearDown() override { termFlush(); }

  /// Host path of a path relative to drive c:.
  std::string path(const std::string& relative) const { return scratch.path(relative); }
  void write(const std::string& relative, const std::string& bytes) const {
    scratch.write(relative, bytes);
  }
  std::string read(const std::string& relative) const { return scratch.read(relative); }
  bool exists(const std::string& relative) const { return scratch.exists(relative); }
  /// Writes the article the tests reply to (ArticlePath).
  void writeArticle(const std::string& bytes) const { write("news/comp/misc/121", bytes); }
  /// A draft for the article as it is now, with the answer typed at the prompt.
  ReplyDraft draftFor(const std::string& answer = "") const {
    ReplyDraft draft;
    startDraft(draft, ArticlePath);
    settleRecipient(draft, answer, replyAddress(ArticlePath));
    return draft;
  }
  /// The reply file written for the draft, as its bytes.
  std::string replyFileFor(ReplyDraft& draft, const std::string& articlePath = ArticlePath) const {
    writeReplyFile(draft, FixedTime, articlePath);
    return read("tmp/alice.mai");
  }
  /// The names in a directory, sorted.
  std::vector<std::string> names(const std::string& relative) const {
    return scratch.names(relative);
  }

  /// Runs the call here, returning what it wrote to the terminal.
  template <typename Call>
  std::string captureOutput(Call call) const {
    return test_support::captureOutput(call);
  }

  /// Starts the call in a child process; the child ends with 0 when the call
  /// returns.
  template <typename Call>
  test_support::RunningChild startChild(Call call) const {
    return test_support::startChild(test_support::reportingBody(call));
  }
  /// Waits for a child; its exit code, or -1 when a signal ended it.
  static int waitChild(test_support::RunningChild child) {
    return test_support::finishChild(child).exitCode;
  }

  test_support::ScratchDir scratch{"reply"};
};

/// The lines of a text, split at the given line end; a last line without one
/// is kept too.
inline std::vector<std::string> splitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

inline int countOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

}  // namespace reply_fixture
