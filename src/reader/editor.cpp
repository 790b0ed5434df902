// The external editor: the e key of the pager and the reply composer run it
// on a file, as editorCommand gives it: the program and its options, confined
// for a caller who is not trusted (restricted nano, or rnano in place of the
// built-in default, and no shell). On a channel that
// is no terminal (a socket, pipes) the editor runs on a pseudo-terminal that
// is relayed to the channel; a hang-up, SIGTERM or SIGHUP meanwhile ends the
// editor and then the program.
#include "reader/editor.h"

#include <cerrno>
#include <string>
#include <vector>

#include "base/build_profile.h"
#include "config/editor_command.h"
#include "platform/child_process.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "terminal/terminal.h"

ChildRequest editorRequest(const std::string& dosPath) {
  const EditorCommand command = editorCommand();
  ChildRequest request;
  request.confined = command.confined;
  request.programDosPath = command.started;
  request.arguments = command.arguments;
  request.arguments.push_back(hostPath(dosPath));
  request.channelFd = termChildFd();
  // An editor needs a terminal: on a socket or pipes it gets a pseudo-terminal
  // of the screen's size, relayed to and from the channel.
  const ChannelFds channel = termChannelFds();
  request.onPty = !channel.isTerminal;
  request.relayInFd = channel.inFd;
  request.relayOutFd = channel.outFd;
  request.ptyRows = termLayout().rows;
  request.coding = termChannelCoding();
  return request;
}

bool runEditor(const std::string& dosPath) {
  ChildRequest request = editorRequest(dosPath);
  termSuspend();
  if (request.onPty) request.firstInput = termTakeUnreadInput();
  const ChildResult result = runChild(request);
  termResume();
  // A hang-up, or a SIGTERM or SIGHUP, ended the editor; the program follows.
  if (result.end == ChildEnd::HungUp) termLineDropped();
  checkPendingSignal();
  errno = result.startError;
  return result.startError == 0;
}
