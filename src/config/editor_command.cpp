// The editor's command line, settled from the session's options.
#include "config/editor_command.h"

#include "config/command_line.h"
#include "platform/child_process.h"

std::vector<std::string> commandWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

EditorCommand editorCommand() {
  EditorCommand command;
  const std::vector<std::string> words = commandWords(sessionOptions.editorPath);
  command.named = words.empty() ? sessionOptions.editorPath : words[0];
  command.program = findProgram(command.named);
  command.confined = !sessionOptions.trusted;
  // The built-in default is a full vi; a caller who is not trusted gets the
  // restricted nano in its place when one is installed.
  if (command.confined && sessionOptions.editorPath == DefaultEditorPath) {
    std::string restricted = findProgram("rnano");
    if (restricted.empty()) restricted = findProgram("nano");
    if (!restricted.empty()) command.program = restricted;
  }
  command.restricted = command.confined && !command.program.empty() && isNanoEditor(command.program);
  if (command.restricted) command.arguments.push_back("--restricted");
  for (std::size_t i = 1; i < words.size(); ++i) command.arguments.push_back(words[i]);
  for (const std::string& word : commandWords(sessionOptions.editorOptions))
    command.arguments.push_back(word);
  return command;
}
