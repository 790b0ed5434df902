// The command line: options in short and long form, stray words taken as the
// user name, NET_NAME as its fallback, the usage text, the port check, and
// the check that the user name can name a directory and a file.
#include "config/command_line.h"

#include <cstring>
#include <string>

#include "base/build_profile.h"
#include "base/short_string.h"
#include "base/string_utils.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "terminal/terminal.h"

SessionOptions sessionOptions;

namespace {

// The options that take the next word as their argument.
enum class Option {
  User,
  Newsgroup,
  Port,
  FullName,
  Editor,
  EditorOptions,
  ForumSet,
  Trusted,
  None
};

struct OptionName {
  const char* shortForm;
  const char* longForm;
  Option option;
};

constexpr OptionName OptionNames[] = {
    {"-u", "--user", Option::User},         {"-n", "--newsgroup", Option::Newsgroup},
    {"-p", "--port", Option::Port},         {"-f", "--fullname", Option::FullName},
    {"-e", "--editor", Option::Editor},     {"-o", "--options", Option::EditorOptions},
    {"-s", "--forumset", Option::ForumSet}, {"-t", "--trusted", Option::Trusted},
};

Option findOption(const char* word) {
  for (const OptionName& name : OptionNames)
    if (std::strcmp(word, name.shortForm) == 0 || std::strcmp(word, name.longForm) == 0)
      return name.option;
  return Option::None;
}

void applyOption(Option option, const std::string& argument) {
  SessionOptions& o = sessionOptions;
  switch (option) {
    case Option::User:
      o.userName = argument;
      break;
    case Option::Newsgroup:
      o.startGroup = argument;
      break;
    case Option::Port:
      o.localMode = false;
      o.fossilPort = textToInt(argument);
      o.trusted = false;
      break;
    case Option::FullName:
      o.fullName = underscoresToSpaces(argument);
      break;
    case Option::Editor:
      o.editorPath = argument;
      break;
    case Option::EditorOptions:
      o.editorOptions = underscoresToSpaces(argument);
      break;
    case Option::ForumSet:
      o.forumSetName = argument;
      break;
    case Option::Trusted:
      o.trusted = true;
      break;
    case Option::None:
      break;
  }
}

[[noreturn]] void failWithUsage() {
  termWriteLn("usage: ", DeliverableName, " [options]");
  termWriteLn("  -u --user username");
  termWriteLn("  -n --newsgroup newsgroup (jumps directly to that newsgroup)");
  termWriteLn("  -p --port port (uses that fossil port)");
  termWriteLn("  -f --fullname Full_Name (underscores will become spaces)");
  termWriteLn("  -e --editor d:/path/editor.exe (uses this editor)");
  termWriteLn("  -o --options !_w:\\user\\%A (editor non-filename options)");
  termWriteLn("  -s --forumset usenet (uses this forum set)");
  termWriteLn("  -t --trusted (allows dialin users to edit articles)");
  fatalExit(ExitFailure);
}

// The user name becomes a directory under the user root and the name of the
// temporary file, so a separator, a drive colon, "." or ".." would reach
// another user's files or outside the user root; blanks and control
// characters would make names that the DOS-form paths cannot carry.
bool isUsableUserName(const std::string& name) {
  if (name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '\\' || c == '/' || c == ':' || c == ' ' || c == '\t' || c < 32 || c == 127)
      return false;
  return true;
}

// The name as it may be shown on one line: control characters as "?".
std::string printableName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return shown;
}

}  // namespace

void setDefaultOptions() {
  sessionOptions = SessionOptions{};
  sessionOptions.localMode = DefaultLocalMode;
  sessionOptions.fossilPort = DefaultFossilPort;
  sessionOptions.trusted = DefaultTrusted;
}

void readCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const Option option = findOption(argv[i]);
    if (option == Option::Trusted) {
      applyOption(option, std::string());
    } else if (option != Option::None) {
      // The argument is the next word, never itself an option; none left
      // gives the empty text.
      std::string argument;
      if (i + 1 < argc) argument = cutText(argv[++i]);
      applyOption(option, argument);
    } else {
      sessionOptions.userName = cutText(argv[i]);
      termWriteLn("warning: obsolete usage of username");
      termWriteLn("use -u or --user instead");
    }
  }
  if (sessionOptions.userName.empty()) sessionOptions.userName = lowerCase(getEnv("NET_NAME"));

  // From here on the messages go to the channel the options chose.
  termOpenChannel(sessionOptions.localMode, sessionOptions.fossilPort);

  if (sessionOptions.userName.empty()) failWithUsage();
  if (!sessionOptions.localMode && sessionOptions.fossilPort != 0 &&
      sessionOptions.fossilPort != 1) {
    termWriteLn("error: -p or --port specified without valid port number");
    termWriteLn("  valid numbers are 0 (COM1) and 1 (COM2)");
    fatalExit(ExitFailure);
  }
  if (!isUsableUserName(sessionOptions.userName)) {
    termWriteLn("user name ", printableName(sessionOptions.userName),
                " cannot be used: a user name may not be . or .. nor hold \\ / : blanks or control "
                "characters");
    fatalExit(ExitFailure);
  }
}

void setForumSetName(const std::string& name) { sessionOptions.forumSetName = name; }
void setFullName(const std::string& name) { sessionOptions.fullName = name; }
void setEditorPath(const std::string& path) { sessionOptions.editorPath = path; }

std::string confinedEditorProgram(const std::string& editorPath) {
  if (editorPath == DefaultEditorPath) {
    std::string restricted = findProgram("rnano");
    if (restricted.empty()) restricted = findProgram("nano");
    if (!restricted.empty()) return restricted;
  }
  return findProgram(editorPath);
}
