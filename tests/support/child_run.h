// Runs of code under test in a forked child, for calls that end the program
// or leave state behind: the keys it reads, what it writes to the channel and
// to standard error, the text it hands back and how it ended. And the same
// capture of the channel for a call run in this process.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace test_support {

/// How a child starts. VANTREL_COM1 and VANTREL_COM2 are always unset in it,
/// so that its channel is standard input and output.
struct ChildSetup {
  std::string keys;                      ///< standard input holds these, then ends
  std::vector<std::string> environment;  ///< "NAME=value" sets, "NAME" alone unsets
  /// When the tests run as root: the account the child runs the body as
  /// ("nobody"), so that permission bits hold for it. Ignored otherwise.
  std::string account;
  /// The output comes back with its CR bytes dropped, CR LF line ends read
  /// as plain line feeds.
  bool lineFeedEnds = false;
};

/// A child whose standard input holds the keys, the rest as by default.
inline ChildSetup withKeys(std::string_view keys) {
  ChildSetup setup;
  setup.keys = std::string(keys);
  return setup;
}

/// What a child left behind.
struct ChildRun {
  int exitCode = -1;   ///< exit status; -1 when a signal ended the child
  int signal = 0;      ///< the signal that ended it; 0 when it exited
  std::string output;  ///< every byte written to standard output
  std::string errors;  ///< every byte written to standard error
  std::string result;  ///< the text the body returned; empty when it never returned

  /// The output split at line feeds.
  std::vector<std::string> lines() const;
};

/// A child that was started and not yet waited for.
struct RunningChild {
  pid_t pid = -1;
  int outputFd = -1;  ///< in-memory files the child's output, errors and result go to
  int errorsFd = -1;
  int resultFd = -1;
};

/// Starts body in a child. A body that returns ends the child with exit code
/// 0 after the terminal's output is flushed; its text becomes the result.
RunningChild startChild(const std::function<std::string()>& body, const ChildSetup& setup = {});
/// Waits for a started child and collects what it left.
ChildRun finishChild(RunningChild& child);

/// A body returning nothing, as one that returns an empty text.
template <typename Body>
std::function<std::string()> reportingBody(Body body) {
  if constexpr (std::is_void_v<std::invoke_result_t<Body&>>)
    return [body]() mutable {
      body();
      return std::string();
    };
  else
    return [body]() mutable { return std::string(body()); };
}

/// Starts body in a child and waits for it.
template <typename Body>
ChildRun runInChild(Body body, const ChildSetup& setup = {}) {
  RunningChild child = startChild(reportingBody(body), setup);
  ChildRun run = finishChild(child);
  if (setup.lineFeedEnds) std::erase(run.output, '\r');
  return run;
}

/// Runs the call in this process and returns what it wrote to standard
/// output. Standard input is meanwhile a pipe holding keys that never ends,
/// so a key wait sees nothing more instead of the runner's own input.
std::string captureOutput(const std::function<void()>& call, std::string_view keys = {});

}  // namespace test_support
