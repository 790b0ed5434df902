#include "reader/pager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "reader/editor.h"
#include "support/scratch_dir.h"

namespace {

TEST(Pager, DisplayLineCutsTrailingBlanksAndLongLines) {
  const std::string x78(78, 'x');
  const std::string x79(79, 'x');
  const std::string x80(80, 'x');
  struct Case {
    std::string line;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {" \t ", ""},
      {"text  \t\t ", "text"},
      {"  indented", "  indented"},
      {"a\tb", "a       b"},            // tabs go to the next multiple of 8
      {"\x1b]0;x\x07\x9b", "?]0;x??"},  // controls become stand-ins
      {x79, x79},                       // 79 characters fit
      {x79 + "   \t", x79},             // blanks past them do not count
      {x80, x78 + "<"},                 // 80 never reach the 80th column
      {x80 + " \t", x78 + "<"},
      {std::string(255, 'y'), std::string(78, 'y') + "<"},
      {x78 + "\t\tz", x78 + "<"},
      {"1234567\t" + std::string(72, 'x'), "1234567 " + std::string(70, 'x') + "<"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(displayLine(c.line, TermCharset::EightBit), c.shown)
        << "line of " << c.line.size() << " characters";
  }
  // On UTF-8 the width is in cells and a cut keeps whole characters.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xe6\x97\xa5";
  EXPECT_EQ(displayLine(wide, TermCharset::Utf8), wide.substr(0, 39 * 3) + "<");
  EXPECT_EQ(displayLine("J\xc3\xb6rg\t|", TermCharset::Utf8), "J\xc3\xb6rg    |");
}

TEST(Pager, ConfinedWriteNameStaysInsideTheHomeDirectory) {
  const std::string home = "c:\\user\\alice";
  struct Case {
    std::string typed;
    std::optional<std::string> written;  // nullopt: nothing may be written
  };
  const Case cases[] = {
      {"saved", home + "\\saved"},
      {"Saved.TXT", home + "\\Saved.TXT"},
      {"sub/notes", home + "\\sub\\notes"},
      {"sub\\.\\notes", home + "\\sub\\notes"},
      {"mailsig.txt", home + "\\mailsig.txt"},
      {"sub\\join", home + "\\sub\\join"},  // only the home directory's own files are kept
      {"", std::nullopt},
      {".", std::nullopt},  // the directory itself
      {"../other/file", std::nullopt},
      {"sub\\..\\join", std::nullopt},
      {"sub\\..", std::nullopt},
      {"/tmp/x", std::nullopt},
      {"\\tmp\\x", std::nullopt},
      {"c:\\x", std::nullopt},
      {"c:x", std::nullopt},
      {"join", std::nullopt},
      {"JOIN", std::nullopt},
      {".\\join", std::nullopt},
      {"join\\", std::nullopt},
      {"kill", std::nullopt},
      {"Kill.Bak", std::nullopt},
      {"join.bak", std::nullopt},
      {"join.lck", std::nullopt},
      {"kill.lck", std::nullopt},
      {"mailsig", std::nullopt},
      {"Forward", std::nullopt},
      {std::string(241, 'a'), home + "\\" + std::string(241, 'a')},  // 255 in all
      {std::string(242, 'a'), std::nullopt},                         // would be cut to another name
  };
  for (const Case& c : cases) {
    std::string path = "untouched";
    bool allowed = confinedWriteName(c.typed, home, path);
    if (c.written) {
      EXPECT_TRUE(allowed) << c.typed;
      EXPECT_EQ(path, *c.written) << c.typed;
    } else {
      EXPECT_FALSE(allowed) << c.typed << " gave " << path;
    }
  }
}

// A scratch drive C: with fake editors on a private PATH.
class PagerEditor : public ::testing::Test {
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
  test_support::ScratchDir scratch{"pager"};
  const std::string root = scratch.root;
  const std::string binDir = root + "/bin";
  test_support::ScopedVariable path{"PATH", binDir};
  SessionOptions savedOptions;
};

TEST_F(PagerEditor, RequestConfinesACallerWhoIsNotTrusted) {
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

TEST_F(PagerEditor, MissingEditorIsHandedOverAsConfigured) {
  sessionOptions.trusted = true;
  sessionOptions.editorPath = "c:\\no\\such\\editor.exe";
  sessionOptions.editorOptions = "";
  ChildRequest request = editorRequest("c:\\art\\12");
  EXPECT_EQ(request.programDosPath, "c:\\no\\such\\editor.exe");
  EXPECT_EQ(request.arguments, std::vector<std::string>{root + "/art/12"});
  EXPECT_EQ(runChild(request).startError, ENOENT);
}

}  // namespace
