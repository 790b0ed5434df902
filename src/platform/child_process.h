// Running a child program without a shell and waiting for it: the external
// editor on the user's channel (or on a pseudo-terminal relayed to it), or a
// program fed text on its standard input whose standard error is collected
// (the mailer).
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
  ChannelCoding coding;    ///< onPty: what the channel does to the bytes it carries
};

/// How a child run went.
struct ChildResult {
  int startError = 0;               ///< the errno of a failed start, else 0
  ChildEnd end = ChildEnd::Exited;  ///< how the wait for it ended
};

/// Finds the program: a bare name on PATH; a missing path ending in ".exe",
/// ".com" or ".bat" tried once more without it. Empty when not found.
std::string findProgram(const std::string& programDosPath);

/// Starts the child and waits for it, ignoring SIGINT and SIGQUIT meanwhile;
/// a SIGTERM or SIGHUP recorded meanwhile, or (on a pseudo-terminal) the
/// caller hanging up, ends it. startError is 0 when it ran (its exit code is
/// not looked at), else the errno of the failed start (2 for a missing
/// program). A child on a pseudo-terminal gets TERM=ansi when the
/// environment names no terminal type.
ChildResult runChild(const ChildRequest& request);

/// A program run with text on its standard input, away from the channel.
struct FedChildRequest {
  std::string program;                 ///< host path, as findProgram gives it
  std::vector<std::string> arguments;  ///< after the program name
  std::string input;                   ///< written to its standard input, which then ends
  int timeoutSeconds = 0;              ///< killed when it runs longer; 0 waits for ever
};

/// How a fed program ended.
struct FedChildResult {
  int startError = 0;     ///< errno of a failed start (2 for a missing program); 0 when it ran
  int exitCode = -1;      ///< its exit status; 128 + the signal that ended it
  bool timedOut = false;  ///< killed because it ran past timeoutSeconds
  std::string errorText;  ///< what it wrote on standard error (the first MaxChildErrorText bytes)
};

/// The most of a fed program's standard error that is kept.
constexpr std::size_t MaxChildErrorText = 4096;

/// Runs the program with the environment as it is, standard output going to
/// /dev/null and no other descriptor of ours, feeds it the input (a program
/// that stops reading early is not an error) and collects its standard
/// error while it runs, then waits for it.
FedChildResult runFedChild(const FedChildRequest& request);
