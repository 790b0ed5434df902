// Running a child program (the external editor) without a shell, on the
// user's channel or on a pseudo-terminal relayed to it, and waiting for it.
#pragma once

#include <string>
#include <vector>

#include "platform/pty_relay.h"

struct ChildRequest {
  std::string programDosPath;          ///< editorPath as configured
  std::vector<std::string> arguments;  ///< after the program name
  int channelFd = -1;                  ///< stdin/out/err of the child; -1 keeps the program's own
  bool confined = false;               ///< SHELL=/bin/false, no EDITOR/VISUAL
  bool onPty = false;      ///< the channel is no terminal: relay a pseudo-terminal to it
  int relayInFd = -1;      ///< onPty: the channel's keys
  int relayOutFd = -1;     ///< onPty: the channel's screen
  int ptyRows = 24;        ///< onPty: the window's rows (80 columns)
  std::string firstInput;  ///< onPty: keys read before the child started
};

/// How a child run went.
struct ChildResult {
  int startError = 0;               ///< the errno of a failed start, else 0
  ChildEnd end = ChildEnd::Exited;  ///< how the wait for it ended
};

/// Finds the program: a bare name on PATH; a missing path ending in ".exe",
/// ".com" or ".bat" tried once more without it. Empty when not found.
std::string findProgram(const std::string& programDosPath);
/// True when the program is nano or rnano (which take --restricted).
bool isNanoEditor(const std::string& hostProgram);

/// Starts the child and waits for it, ignoring SIGINT and SIGQUIT meanwhile;
/// a SIGTERM or SIGHUP recorded meanwhile, or (on a pseudo-terminal) the
/// caller hanging up, ends it. startError is 0 when it ran (its exit code is
/// not looked at), else the errno of the failed start (2 for a missing
/// program). A child on a pseudo-terminal gets TERM=ansi when the
/// environment names no terminal type.
ChildResult runChild(const ChildRequest& request);
