// The editor's command line: the program named by -e or EDITOR (its first
// word; the words after it are options, as EDITOR="nano -w" has them), the
// -o options, and the confinement a caller who is not trusted gets.
#pragma once

#include <string>
#include <vector>

struct EditorCommand {
  std::string named;                   ///< the program as configured (the first word)
  std::string program;                 ///< the program found (host path); empty: not found
  std::vector<std::string> arguments;  ///< the words before the file name
  bool confined = false;               ///< no shell and no EDITOR/VISUAL in its environment
  bool restricted = false;             ///< nano's own restricted mode: the named file only
};

/// The editor for this session. A caller who is not trusted is confined: the
/// program is confinedEditorProgram's, and a nano or rnano gets --restricted.
/// Every other editor is the sysop's choice.
EditorCommand editorCommand();
