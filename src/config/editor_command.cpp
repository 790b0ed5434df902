// The editor's command line, settled from the session's options.
#include "config/editor_command.h"

#include "base/string_utils.h"
#include "config/command_line.h"
#include "platform/child_process.h"
#include "platform/environment.h"

namespace {

/// The host program that runs as the editor for a caller who is not trusted:
/// the restricted nano (rnano, else nano) in place of the built-in default
/// when one is installed, else the editor as configured; empty when that is
/// not found. Only nano and rnano are then confined (they take --restricted).
std::string confinedEditorProgram(const std::string& editorPath) {
  if (editorPath == DefaultEditorPath) {
    std::string restricted = findProgram("rnano");
    if (restricted.empty()) restricted = findProgram("nano");
    if (!restricted.empty()) return restricted;
  }
  return findProgram(editorPath);
}

}  // namespace

std::string settledEditorPath(const std::string& optionValue) {
  if (!optionValue.empty()) return optionValue;
  const std::string fromEnvironment = getEnv("EDITOR");
  return fromEnvironment.empty() ? DefaultEditorPath : fromEnvironment;
}

bool isNanoEditor(const std::string& hostProgram) {
  const std::size_t slash = hostProgram.rfind('/');
  const std::string base = slash == std::string::npos ? hostProgram : hostProgram.substr(slash + 1);
  return base == "nano" || base == "rnano";
}

EditorCommand editorCommand() {
  EditorCommand command;
  const std::vector<std::string> words = blankSeparatedWords(sessionOptions.editorPath);
  command.named = words.empty() ? sessionOptions.editorPath : words[0];
  command.confined = !sessionOptions.trusted;
  command.program =
      command.confined ? confinedEditorProgram(command.named) : findProgram(command.named);
  command.started = command.program.empty() ? command.named : command.program;
  command.restricted =
      command.confined && !command.program.empty() && isNanoEditor(command.program);
  if (command.restricted) command.arguments.push_back("--restricted");
  for (std::size_t i = 1; i < words.size(); ++i) command.arguments.push_back(words[i]);
  for (const std::string& word : blankSeparatedWords(sessionOptions.editorOptions))
    command.arguments.push_back(word);
  return command;
}
