// The README's first command, run as a newcomer would: the demo script starts
// vantrel-local on a fresh copy of the demo site, and after a scripted session
// (select, read, reply, quit) says where the results are. The script is given
// the build under test (plain or sanitizer), so that it runs those programs.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "driver.h"

using namespace e2e;

namespace {

std::string writeEditorScript() {
  char path[] = "/tmp/vantrel-demo-editor-XXXXXX";
  int fd = mkstemp(path);
  std::string script =
      "#!/bin/sh\n# A test editor: adds one line to the reply.\n"
      "for last; do :; done\nprintf 'Thanks for the welcome.\\r\\n' >> \"$last\"\n";
  write(fd, script.data(), script.size());
  close(fd);
  chmod(path, 0755);
  return path;
}

}  // namespace

TEST(Demo, ScriptedSessionLeavesAJobAndAnOutboxCopy) {
  std::string editor = writeEditorScript();
  Launch how;
  how.binary = "/bin/bash";
  const std::string local = localBinary();
  how.args = {std::string(VANTREL_SOURCE_DIR) + "/scripts/demo", "--build",
              local.substr(0, local.rfind('/'))};
  how.env = {"EDITOR=" + editor, "TERM=xterm", "HOME=/tmp"};
  how.channel = Channel::Console;
  auto program = launch(how);
  ASSERT_TRUE(waitForScreen(*program, "vantrel.demo Articles: 1")) << screenText(*program);
  send(*program, "a ");
  ASSERT_TRUE(waitForScreen(*program, "Welcome to the vantrel demo site")) << screenText(*program);
  // The demo site shows the pager's status row and the short header.
  ASSERT_TRUE(waitForScreen(*program, "-- end --  u: back")) << screenText(*program);
  EXPECT_EQ(screenText(*program).find("Path: demo!news"), std::string::npos);
  send(*program, "r");
  ASSERT_TRUE(waitForScreen(*program, "Reply-To:")) << screenText(*program);
  send(*program, "\r");
  ASSERT_TRUE(waitForScreen(*program, "<s>end <e>dit <q>uit")) << screenText(*program);
  send(*program, "s");
  ASSERT_TRUE(waitForScreen(*program, "reply queued for hub - press any key"))
      << screenText(*program);
  send(*program, " ");
  ASSERT_TRUE(waitForScreen(*program, "Welcome to the vantrel demo site")) << screenText(*program);
  send(*program, "n");
  ASSERT_TRUE(waitForScreen(*program, "comp.misc Articles:")) << screenText(*program);
  send(*program, "Q");
  EXPECT_EQ(waitExit(*program, 30000), 0);
  unlink(editor.c_str());

  std::smatch where;
  std::string output = program->output;
  ASSERT_TRUE(std::regex_search(output, where,
                                std::regex("The demo site is in (/tmp/vantrel-demo-[A-Za-z0-9]+)")))
      << output;
  std::string site = where[1];
  namespace fs = std::filesystem;
  int commandFiles = 0, outboxCopies = 0;
  for (const auto& entry : fs::directory_iterator(site + "/spool/hub"))
    commandFiles += entry.path().extension() == ".cmd";
  for (const auto& entry : fs::directory_iterator(site + "/spool/outbox")) {
    ++outboxCopies;
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Thanks for the welcome."), std::string::npos);
  }
  EXPECT_EQ(commandFiles, 1);
  EXPECT_EQ(outboxCopies, 1);
  EXPECT_NE(output.find("spool/hub"), std::string::npos);
  EXPECT_NE(output.find("spool/outbox"), std::string::npos);
  // The join file records the welcome article as read.
  std::ifstream join(site + "/user/demo/join");
  std::string first;
  std::getline(join, first);
  EXPECT_EQ(first, "vantrel.demo 11\r");
  fs::remove_all(site);
}
