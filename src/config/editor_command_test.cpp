// The editor's command line: which editor is configured and which programs
// take nano's restricted mode.
#include "config/editor_command.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace {

TEST(EditorCommand, IsNanoEditor) {
  EXPECT_TRUE(isNanoEditor("/usr/bin/nano"));
  EXPECT_TRUE(isNanoEditor("rnano"));
  EXPECT_FALSE(isNanoEditor("/usr/bin/nano-tiny"));
  EXPECT_FALSE(isNanoEditor("/opt/nano/vi"));
}

TEST(EditorCommand, SettledPathIsTheOptionElseEditorElseTheDefault) {
  {
    test_support::ScopedVariable editor{"EDITOR", "joe"};
    EXPECT_EQ(settledEditorPath("nano -w"), "nano -w");
    EXPECT_EQ(settledEditorPath(""), "joe");
  }
  for (const std::optional<std::string>& unset :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    test_support::ScopedVariable editor{"EDITOR", unset};
    EXPECT_EQ(settledEditorPath(""), DefaultEditorPath);
  }
}

}  // namespace
