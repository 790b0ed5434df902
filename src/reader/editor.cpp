// The external editor: the e key of the pager and the reply composer run it
// on a file, as editorCommand gives it: the program and its options, confined
// for a caller who is not trusted (restricted nano, or rnano in place of the
// built-in default, and no shell).
#include "reader/editor.h"

#include <string>
#include <vector>

#include "config/editor_command.h"
#include "platform/child_process.h"
#include "platform/paths.h"
#include "terminal/terminal.h"

ChildRequest editorRequest(const std::string& dosPath) {
  const EditorCommand command = editorCommand();
  ChildRequest request;
  request.confined = command.confined;
  // A program that is not found is still handed over, so that the failed
  // start reports its own error number.
  request.programDosPath = command.program.empty() ? command.named : command.program;
  request.arguments = command.arguments;
  request.arguments.push_back(hostPath(dosPath));
  request.channelFd = termChildFd();
  return request;
}

int runEditor(const std::string& dosPath) {
  ChildRequest request = editorRequest(dosPath);
  termSuspend();
  int errorNumber = runChild(request);
  termResume();
  return errorNumber;
}
