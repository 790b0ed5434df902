// The command-line rules: options, stray words, NET_NAME, the usage text, the
// port check and the user-name check. Each run is forked, since reading the
// command line opens the channel and may end the program.
#include "config/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/build_profile.h"
#include "support/startup_fixture.h"

using startup_fixture::startupChild;
using test_support::ChildRun;
using test_support::runInChild;

namespace {

const std::vector<std::string> UsageLines = {
    "usage: " + std::string(DeliverableName) + " [options]",
    "  -u --user username",
    "  -n --newsgroup newsgroup (jumps directly to that newsgroup)",
    "  -p --port port (uses that fossil port)",
    "  -f --fullname Full_Name (underscores will become spaces)",
    "  -e --editor d:/path/editor.exe (uses this editor)",
    "  -o --options !_w:\\user\\%A (editor non-filename options)",
    "  -s --forumset usenet (uses this forum set)",
    "  -t --trusted (allows dialin users to edit articles)",
    "  -D --dropfile /path/door32.sys (the caller as the board's drop file names it)",
    "  -h --help (shows this text)",
};

/// The lines as the sysop's log has them: each with the program's name in front.
std::string logged(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += std::string(DeliverableName) + ": " + line + "\n";
  return text;
}

const std::vector<std::string> StrayWarning = {"warning: obsolete usage of username",
                                               "use -u or --user instead"};

// The options after reading the words, one field per line.
std::string describeOptions() {
  const SessionOptions& o = sessionOptions;
  return "user=" + o.userName + "\ngroup=" + o.startGroup + "\nlocal=" + (o.localMode ? "1" : "0") +
         "\nport=" + std::to_string(o.fossilPort) + "\ntrusted=" + (o.trusted ? "1" : "0") +
         "\nfull=" + o.fullName + "\neditor=" + o.editorPath + "\noptions=" + o.editorOptions +
         "\nforum=" + o.forumSetName + "\n";
}

ChildRun readWords(const std::vector<std::string>& words,
                   const std::vector<std::string>& env = {}) {
  return runInChild(
      [&words] {
        std::vector<std::string> storage = words;
        std::vector<char*> argv;
        static char program[] = "vantrel";
        argv.push_back(program);
        for (std::string& word : storage) argv.push_back(word.data());
        argv.push_back(nullptr);
        setDefaultOptions();
        readCommandLine(static_cast<int>(storage.size() + 1), argv.data());
        return describeOptions();
      },
      startupChild(env));
}

std::string expectedOptions(const std::string& user, bool localMode, int port, bool trusted,
                            const std::string& group = "", const std::string& full = "",
                            const std::string& editor = "", const std::string& options = "",
                            const std::string& forum = "") {
  return "user=" + user + "\ngroup=" + group + "\nlocal=" + (localMode ? "1" : "0") +
         "\nport=" + std::to_string(port) + "\ntrusted=" + (trusted ? "1" : "0") +
         "\nfull=" + full + "\neditor=" + editor + "\noptions=" + options + "\nforum=" + forum +
         "\n";
}

std::vector<std::string> repeated(const std::vector<std::string>& lines, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), lines.begin(), lines.end());
  return all;
}

}  // namespace

TEST(CommandLine, OptionsFillTheSessionOptions) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> env;
    std::string expected;
  };
  const bool local = DefaultLocalMode;
  const int port = DefaultFossilPort;
  const bool trusted = DefaultTrusted;
  const Case cases[] = {
      {{"-u", "Alice"}, {}, expectedOptions("Alice", local, port, trusted)},
      {{"--user", "Alice"}, {"NET_NAME=BOB"}, expectedOptions("Alice", local, port, trusted)},
      {{}, {"NET_NAME=ALICE"}, expectedOptions("alice", local, port, trusted)},
      // "-u" as the last word has an empty argument, so NET_NAME decides.
      {{"-u"}, {"NET_NAME=Bob"}, expectedOptions("bob", local, port, trusted)},
      // An option's argument is never itself an option.
      {{"-u", "-t"}, {}, expectedOptions("-t", local, port, trusted)},
      {{"-t", "-p", "1", "-u", "a"}, {}, expectedOptions("a", false, 1, false)},
      {{"-p", "1", "-t", "-u", "a"}, {}, expectedOptions("a", false, 1, true)},
      {{"--trusted", "--port", "0", "-u", "a"}, {}, expectedOptions("a", false, 0, false)},
      // A port that is not wholly a number reads as 0, COM1.
      {{"-p", "x", "-u", "a"}, {}, expectedOptions("a", false, 0, false)},
      {{"-u", "a", "-f", "John_Q._Public", "-o", "!_w:\\user\\%A"},
       {},
       expectedOptions("a", local, port, trusted, "", "John Q. Public", "", "! w:\\user\\%A")},
      {{"--fullname", "A_B", "--options", "-x_y", "--user", "a"},
       {},
       expectedOptions("a", local, port, trusted, "", "A B", "", "-x y")},
      // -e, -n and -s keep their arguments as they are, spaces and underscores included.
      {{"-u", "a", "-e", "d:/bin/my_ed.exe", "-n", "Comp.Misc", "-s", "local fido"},
       {},
       expectedOptions("a", local, port, trusted, "Comp.Misc", "", "d:/bin/my_ed.exe", "",
                       "local fido")},
      {{"--editor", "nano", "--newsgroup", "alt.test", "--forumset", "usenet", "-u", "a"},
       {},
       expectedOptions("a", local, port, trusted, "alt.test", "", "nano", "", "usenet")},
      // Later words override earlier ones.
      {{"-u", "a", "-u", "b", "-s", "x", "-s", "y"},
       {},
       expectedOptions("b", local, port, trusted, "", "", "", "", "y")},
  };
  for (const Case& c : cases) {
    ChildRun run = readWords(c.words, c.env);
    std::string words;
    for (const std::string& w : c.words) words += "[" + w + "]";
    EXPECT_EQ(run.exitCode, 0) << words << run.output;
    EXPECT_EQ(run.result, c.expected) << words;
    EXPECT_EQ(run.output, "") << words;
  }
}

TEST(CommandLine, StrayWordsBecomeTheUserWithTwoWarningLinesEach) {
  struct Case {
    std::vector<std::string> words;
    std::string user;
    int warnings;
  };
  const Case cases[] = {
      {{"alice"}, "alice", 1},
      {{"Alice"}, "Alice", 1},
      // An option that is not in the table is a stray word too.
      {{"-x"}, "-x", 1},
      {{"-U", "bob"}, "bob", 2},
      {{"alice", "-u", "bob"}, "bob", 1},
      {{"-u", "bob", "alice"}, "alice", 1},
      {{"alice", "--users", "carol"}, "carol", 3},
  };
  for (const Case& c : cases) {
    ChildRun run = readWords(c.words, {"NET_NAME=ignored"});
    EXPECT_EQ(run.exitCode, 0) << c.user;
    EXPECT_EQ(run.lines(), repeated(StrayWarning, c.warnings)) << c.user;
    EXPECT_EQ(run.errors, logged(repeated(StrayWarning, c.warnings))) << c.user;
    EXPECT_EQ(run.result.substr(0, run.result.find('\n')), "user=" + c.user);
  }
}

TEST(CommandLine, LongValuesAreCutTo255) {
  const std::string longName(300, 'a');
  ChildRun run = readWords({"-u", longName, "-n", longName, "-f", longName});
  EXPECT_EQ(run.exitCode, 0);
  const std::string cut(255, 'a');
  EXPECT_EQ(run.result,
            expectedOptions(cut, DefaultLocalMode, DefaultFossilPort, DefaultTrusted, cut, cut));
}

TEST(CommandLine, NoUserNameWritesTheUsageText) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, std::vector<std::string>{"-u"},
        std::vector<std::string>{"-t", "-n", "x"}}) {
    ChildRun run = readWords(words, {"NET_NAME="});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines(), UsageLines);
    EXPECT_EQ(run.errors, logged(UsageLines));  // the sysop's copy, once
    EXPECT_EQ(run.result, "");
  }
}

TEST(CommandLine, HelpWritesTheUsageTextAndEndsWell) {
  // Wherever it stands, and even with a user name; but as an option's
  // argument it is that argument.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
        std::vector<std::string>{"-u", "alice", "-h", "-p", "7"}}) {
    ChildRun run = readWords(words, {"NET_NAME="});
    EXPECT_EQ(run.exitCode, 0) << words.front();
    EXPECT_EQ(run.lines(), UsageLines);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.result, "");
  }
  ChildRun run = readWords({"-u", "--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.result.substr(0, run.result.find('\n')), "user=--help");
}

TEST(CommandLine, PortOutsideZeroAndOneIsRefused) {
  struct Case {
    std::vector<std::string> words;
    bool refused;
  };
  const Case cases[] = {
      {{"-u", "a", "-p", "2"}, true},
      {{"-u", "a", "-p", "-1"}, true},
      {{"-u", "a", "--port", "65536"}, false},  // reads as 0
      {{"-u", "a", "-p", "$1"}, false},
      {{"-u", "a", "-p"}, false},  // an empty argument reads as 0
      // The usage text comes before the port check.
      {{"-p", "2"}, false},
  };
  for (const Case& c : cases) {
    ChildRun run = readWords(c.words);
    if (c.refused) {
      EXPECT_EQ(run.exitCode, 1);
      const std::vector<std::string> error = {
          "error: -p or --port specified without valid port number",
          "  valid numbers are 0 (COM1) and 1 (COM2)"};
      EXPECT_EQ(run.lines(), error);
      EXPECT_EQ(run.errors, logged(error));
    } else if (c.words.front() == "-p") {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.lines(), UsageLines);
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_EQ(run.output, "");
    }
  }
}

TEST(CommandLine, UserNamesThatCannotNameADirectoryAreRefused) {
  const std::string refused[] = {"../bob",
                                 "a/b",
                                 "a\\b",
                                 "c:x",
                                 "a b",
                                 "a\tb",
                                 ".",
                                 "..",
                                 std::string("a\x01"
                                             "b"),
                                 "a\x7f",
                                 std::string("a\rb")};
  for (const std::string& name : refused) {
    ChildRun run = readWords({"-u", name});
    EXPECT_EQ(run.exitCode, 1) << name;
    ASSERT_EQ(run.lines().size(), 1u) << name << run.output;
    EXPECT_EQ(run.lines()[0].rfind("user name ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("cannot be used"), std::string::npos) << run.output;
    EXPECT_EQ(run.result, "");
  }
  // A refused name from NET_NAME too, and its control character shown as "?".
  ChildRun run = readWords({}, {"NET_NAME=A\x1b[2Jb"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_NE(run.output.find("user name a?[2jb cannot be used"), std::string::npos) << run.output;

  for (const char* name : {"...", ".alice", "al.ice", "ALICE", "a-b_c", "\xe4mil"}) {
    ChildRun accepted = readWords({"-u", name});
    EXPECT_EQ(accepted.exitCode, 0) << name << accepted.output;
  }
  // The port error comes first.
  ChildRun both = readWords({"-u", "a/b", "-p", "7"});
  EXPECT_EQ(both.exitCode, 1);
  EXPECT_EQ(both.lines().front(), "error: -p or --port specified without valid port number");
}

TEST(CommandLine, DefaultsFollowTheProfile) {
  ChildRun run = readWords({}, {"NET_NAME=alice"});
  EXPECT_EQ(run.exitCode, 0);
  if (DoorProfile)
    EXPECT_EQ(run.result, expectedOptions("alice", false, 0, false));
  else
    EXPECT_EQ(run.result, expectedOptions("alice", true, -1, true));
}
