// The external editor: the e key of the pager and the reply composer run it
// on a file. A caller who is not trusted gets it confined: restricted nano,
// or rnano in place of the built-in default, and no shell.
#include "reader/editor.h"

#include <string>
#include <vector>

#include "base/string_utils.h"
#include "config/command_line.h"
#include "platform/child_process.h"
#include "platform/paths.h"
#include "terminal/terminal.h"

ChildRequest editorRequest(const std::string& dosPath) {
  ChildRequest request;
  request.confined = !sessionOptions.trusted;
  const std::string program = request.confined ? confinedEditorProgram(sessionOptions.editorPath)
                                               : findProgram(sessionOptions.editorPath);
  // A program that is not found is still handed over, so that the failed
  // start reports its own error number.
  request.programDosPath = program.empty() ? sessionOptions.editorPath : program;
  if (request.confined && !program.empty() && isNanoEditor(program)) {
    request.arguments.push_back("--restricted");
  }
  for (const std::string& word : blankSeparatedWords(sessionOptions.editorOptions)) {
    request.arguments.push_back(word);
  }
  request.arguments.push_back(hostPath(dosPath));
  request.channelFd = termChildFd();
  return request;
}

void runEditor(const std::string& dosPath) {
  ChildRequest request = editorRequest(dosPath);
  termSuspend();
  int errorNumber = runChild(request);
  termResume();
  if (errorNumber != 0) {
    termWrite("edit failed - error number ", errorNumber, " - press any key ");
    termReadKeyPress();
  }
}
