// The editor's command line, settled from the session's options.
#include "config/editor_command.h"

#include "base/string_utils.h"
#include "config/command_line.h"
#include "platform/child_process.h"

EditorCommand editorCommand() {
  EditorCommand command;
  const std::vector<std::string> words = blankSeparatedWords(sessionOptions.editorPath);
  command.named = words.empty() ? sessionOptions.editorPath : words[0];
  command.confined = !sessionOptions.trusted;
  command.program =
      command.confined ? confinedEditorProgram(command.named) : findProgram(command.named);
  command.restricted = command.confined && !command.program.empty() && isNanoEditor(command.program);
  if (command.restricted) command.arguments.push_back("--restricted");
  for (std::size_t i = 1; i < words.size(); ++i) command.arguments.push_back(words[i]);
  for (const std::string& word : blankSeparatedWords(sessionOptions.editorOptions))
    command.arguments.push_back(word);
  return command;
}
