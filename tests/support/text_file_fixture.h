// What the tests of the text file parts (text_reader, text_writer, file_lock,
// file_publish) share: a scratch folder as drive t:, a child run for the
// error report's exit code, and a file size limit that acts as a full disk.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "support/child_run.h"
#include "support/scratch_dir.h"

namespace test_support {

/// A scratch folder mapped as drive t: with the calls to fill and read it.
class TextFileFixture : public ::testing::Test {
 protected:
  void SetUp() override { scratch.mapDrive('t'); }
  std::string host(const std::string& name) const { return scratch.path(name); }
  void put(const std::string& name, const std::string& bytes) { scratch.write(name, bytes); }
  std::string get(const std::string& name) const { return scratch.read(name); }
  std::set<std::string> entries() const { return scratch.nameSet(); }
  /// Every line of t:\name, read until atEndOfText says the text is done.
  std::vector<std::string> readAll(const std::string& name, TextForm form = TextForm::OwnFile) {
    TextReader reader;
    EXPECT_TRUE(openText(reader, "t:\\" + name, form));
    std::vector<std::string> lines;
    while (!atEndOfText(reader)) lines.push_back(readTextLine(reader));
    EXPECT_EQ(readTextLine(reader), "");  // a line read at the end is empty
    EXPECT_TRUE(atEndOfText(reader));
    return lines;
  }

  test_support::ScratchDir scratch{"textfile"};
};

/// Runs body in a forked child and gives its exit status (-1 on a signal).
template <typename Body>
int exitCodeOf(Body body) {
  return test_support::runInChild(body).exitCode;
}

/// Limits the file size in a child, as a full disk would stop a write.
inline void limitFileSize(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::close(2);  // the error report is not wanted in the test output
}

}  // namespace test_support
