// Running a child program (the external editor) without a shell, on the
// user's channel, and waiting for it.
#pragma once

#include <string>
#include <vector>

struct ChildRequest {
  std::string programDosPath;          ///< editorPath as configured
  std::vector<std::string> arguments;  ///< after the program name
  int channelFd = -1;                  ///< stdin/out/err of the child; -1 keeps the program's own
  bool confined = false;               ///< SHELL=/bin/false, no EDITOR/VISUAL
};

/// Finds the program: a bare name on PATH; a missing path ending in ".exe",
/// ".com" or ".bat" tried once more without it. Empty when not found.
std::string findProgram(const std::string& programDosPath);
/// True when the program is nano or rnano (which take --restricted).
bool isNanoEditor(const std::string& hostProgram);

/// Starts the child and waits for it, ignoring SIGINT and SIGQUIT meanwhile.
/// Returns 0 when it ran (its exit code is not looked at), else the errno of
/// the failed start (2 for a missing program).
int runChild(const ChildRequest& request);
