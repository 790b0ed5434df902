#include "reader/editor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "support/scratch_dir.h"

namespace {

// A scratch drive C: with fake editors on a private PATH.
class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.mapDrive('c');
    scratch.makeDir("bin");
    scratch.makeDir("usr/bin");
    scratch.makeDir("art");
    savedOptions = sessionOptions;
    scratch.writeScript("usr/bin/vi", "exit 0\n");
  }
  void TearDown() override { sessionOptions = savedOptions; }
  test_support::ScratchDir scratch{"editor"};
  const std::string root = scratch.root;
  const std::string binDir = root + "/bin";
  test_support::ScopedVariable path{"PATH", binDir};
  SessionOptions savedOptions;
};

TEST_F(Editor, RequestConfinesACallerWhoIsNotTrusted) {
  struct Case {
    const char* what;
    bool trusted;
    std::string editorPath;
    std::vector<std::string> onPath;  // fake programs in the PATH directory
    std::string program;              // expected, relative to root
    std::vector<std::string> firstArguments;
  };
  const std::string defaultEditor = "c:\\usr\\bin\\vi.exe";
  const Case cases[] = {
      {"default editor becomes rnano",
       false,
       defaultEditor,
       {"rnano", "nano"},
       "/bin/rnano",
       {"--restricted", "-a", "-b"}},
      {"default editor becomes nano",
       false,
       defaultEditor,
       {"nano"},
       "/bin/nano",
       {"--restricted", "-a", "-b"}},
      {"no nano: the default stays", false, defaultEditor, {}, "/usr/bin/vi", {"-a", "-b"}},
      {"named nano is restricted",
       false,
       "nano",
       {"nano", "rnano"},
       "/bin/nano",
       {"--restricted", "-a", "-b"}},
      {"another editor is the sysop's choice",
       false,
       "ed",
       {"ed", "rnano"},
       "/bin/ed",
       {"-a", "-b"}},
      {"trusted keeps the default", true, defaultEditor, {"rnano"}, "/usr/bin/vi", {"-a", "-b"}},
      {"trusted nano is not restricted", true, "nano", {"nano"}, "/bin/nano", {"-a", "-b"}},
      // EDITOR="nano -w": the program is the first word, its options come
      // before those of -o; the confinement goes by the program.
      {"named nano with options",
       false,
       "nano -w  -e",
       {"nano"},
       "/bin/nano",
       {"--restricted", "-w", "-e", "-a", "-b"}},
      {"another editor with options", false, "ed -s", {"ed"}, "/bin/ed", {"-s", "-a", "-b"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(binDir);
    std::filesystem::create_directories(binDir);
    for (const std::string& name : c.onPath) scratch.writeScript("bin/" + name, "exit 0\n");
    sessionOptions.trusted = c.trusted;
    sessionOptions.editorPath = c.editorPath;
    sessionOptions.editorOptions = " -a \t -b ";

    ChildRequest request = editorRequest("c:\\art\\12");
    EXPECT_EQ(request.confined, !c.trusted) << c.what;
    EXPECT_EQ(std::filesystem::path(request.programDosPath).lexically_normal(),
              std::filesystem::path(root + c.program).lexically_normal())
        << c.what;
    std::vector<std::string> expected = c.firstArguments;
    expected.push_back(root + "/art/12");
    EXPECT_EQ(request.arguments, expected) << c.what;
  }
}

TEST_F(Editor, MissingEditorIsHandedOverAsConfigured) {
  sessionOptions.trusted = true;
  sessionOptions.editorPath = "c:\\no\\such\\editor.exe";
  sessionOptions.editorOptions = "";
  ChildRequest request = editorRequest("c:\\art\\12");
  EXPECT_EQ(request.programDosPath, "c:\\no\\such\\editor.exe");
  EXPECT_EQ(request.arguments, std::vector<std::string>{root + "/art/12"});
  EXPECT_EQ(runChild(request).startError, ENOENT);
}

}  // namespace
