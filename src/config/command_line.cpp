// The command line: options in short and long form, stray words taken as the
// user name, a board's drop file, NET_NAME as the user name's fallback, the
// usage text, the port check, and the check that the user name can name a
// directory and a file.
#include "config/command_line.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/build_profile.h"
#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/drop_file.h"
#include "platform/environment.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "platform/text_file.h"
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
  DropFile,
  Trusted,
  Help,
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
    {"-D", "--dropfile", Option::DropFile}, {"-h", "--help", Option::Help},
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
    case Option::DropFile:
      o.dropFilePath = argument;
      break;
    case Option::Trusted:
      o.trusted = true;
      break;
    case Option::Help:
    case Option::None:
      break;
  }
}

std::vector<std::string> usageLines() {
  return {"usage: " + std::string(DeliverableName) + " [options]",
          "  -u --user username",
          "  -n --newsgroup newsgroup (jumps directly to that newsgroup)",
          "  -p --port port (uses that fossil port)",
          "  -f --fullname Full_Name (underscores will become spaces)",
          "  -e --editor d:/path/editor.exe (uses this editor)",
          "  -o --options !_w:\\user\\%A (editor non-filename options)",
          "  -s --forumset usenet (uses this forum set)",
          "  -t --trusted (allows dialin users to edit articles)",
          "  -D --dropfile /path/door32.sys (the caller as the board's drop file names it)",
          "  -h --help (shows this text)"};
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

// The caller a board's drop file names: the line, the user name and full
// name unless the command line gave them, and the time left. A line other
// than the board's console makes the caller not trusted unless -t was given.
void applyDropFile(const std::string& path, bool trustAsked) {
  TextReader reader;
  if (!openText(reader, path))
    termFail(ExitFailure,
             {"drop file " + printableName(path) + " cannot be read: " + std::strerror(errno)});
  DropFile drop;
  std::string problem;
  if (!parseDropFile(readAllTextLines(reader), drop, problem))
    termFail(ExitFailure, {"drop file " + printableName(path) + ": " + problem});
  SessionOptions& o = sessionOptions;
  if (drop.line != DropLine::Local) {
    o.localMode = false;
    o.fossilPort = drop.port;
    o.trusted = trustAsked;
  }
  o.channelHandle = drop.handle;
  o.telnetLine = drop.line == DropLine::Telnet;
  o.minutesLeft = drop.minutesLeft;
  if (o.userName.empty()) o.userName = cutText(dropFileUserName(drop));
  if (o.fullName.empty()) o.fullName = cutText(drop.realName);
}

}  // namespace

void setDefaultOptions() {
  sessionOptions = SessionOptions{};
  sessionOptions.localMode = DefaultLocalMode;
  sessionOptions.fossilPort = DefaultFossilPort;
  sessionOptions.trusted = DefaultTrusted;
}

void readCommandLine(int argc, char** argv) {
  bool helpAsked = false;
  bool trustAsked = false;
  for (int i = 1; i < argc; ++i) {
    const Option option = findOption(argv[i]);
    if (option == Option::Help) {
      helpAsked = true;
    } else if (option == Option::Trusted) {
      trustAsked = true;
      applyOption(option, std::string());
    } else if (option != Option::None) {
      // The argument is the next word, never itself an option; none left
      // gives the empty text.
      std::string argument;
      if (i + 1 < argc) argument = cutText(argv[++i]);
      applyOption(option, argument);
    } else {
      sessionOptions.userName = cutText(argv[i]);
      termWarn({"warning: obsolete usage of username", "use -u or --user instead"});
    }
  }

  // Help goes where a stray word's warning goes, before anything about the
  // channel the options name (its terminal size, its device) is looked at.
  if (helpAsked) {
    for (const std::string& line : usageLines()) termWriteLn(line);
    normalExit(ExitOk);
  }
  // A board that cannot add -D to a door's command line names the file in
  // the environment.
  if (sessionOptions.dropFilePath.empty()) sessionOptions.dropFilePath = getEnv("VANTREL_DROPFILE");
  if (sessionOptions.dropFilePath.empty()) sessionOptions.dropFilePath = getEnv("DROPFILE");
  if (!sessionOptions.dropFilePath.empty()) applyDropFile(sessionOptions.dropFilePath, trustAsked);
  if (sessionOptions.userName.empty()) sessionOptions.userName = lowerCase(getEnv("NET_NAME"));

  // From here on the messages go to the channel the options chose.
  termOpenChannel(sessionOptions.localMode, sessionOptions.fossilPort,
                  sessionOptions.channelHandle);
  if (sessionOptions.userName.empty()) termFail(ExitFailure, usageLines());
  if (!sessionOptions.localMode && sessionOptions.fossilPort != 0 &&
      sessionOptions.fossilPort != 1) {
    termFail(ExitFailure, {"error: -p or --port specified without valid port number",
                           "  valid numbers are 0 (COM1) and 1 (COM2)"});
  }
  if (!isUsableUserName(sessionOptions.userName)) {
    termFail(ExitFailure, {"user name " + printableName(sessionOptions.userName) +
                           " cannot be used: a user name may not be . or .. nor hold \\ / : "
                           "blanks or control characters"});
  }
}

void setForumSetName(const std::string& name) { sessionOptions.forumSetName = name; }
void setFullName(const std::string& name) { sessionOptions.fullName = name; }
void setEditorPath(const std::string& path) { sessionOptions.editorPath = path; }
