// The editor's command line: the program named by -e or EDITOR (its first
// word; the words after it are options, as EDITOR="nano -w" has them), the
// -o options, and the confinement a caller who is not trusted gets.
#pragma once

#include <string>
#include <vector>

/// The editor used when neither -e nor EDITOR names one: a full vi.
inline constexpr const char* DefaultEditorPath = "c:\\usr\\bin\\vi.exe";

struct EditorCommand {
  std::string named;                   ///< the program as configured (the first word)
  std::string program;                 ///< the program found (host path); empty: not found
  std::string started;                 ///< what is started: program, else named (so that the
                                       ///< failed start reports its own error number)
  std::vector<std::string> arguments;  ///< the words before the file name
  bool confined = false;               ///< no shell and no EDITOR/VISUAL in its environment
  bool restricted = false;             ///< nano's own restricted mode: the named file only
};

/// The editor's configured path: -e's value when given, else EDITOR, else
/// DefaultEditorPath.
std::string settledEditorPath(const std::string& optionValue);
/// True when the program is nano or rnano (which take --restricted).
bool isNanoEditor(const std::string& hostProgram);
/// The editor for this session. A caller who is not trusted is confined: in
/// place of the built-in default the restricted nano (rnano, else nano) runs
/// when one is installed, and a nano or rnano gets --restricted. Every other
/// editor is the sysop's choice.
EditorCommand editorCommand();
