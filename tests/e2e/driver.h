// A test driver that starts a built vantrel program on a pseudo-terminal or on
// pipes, sends it keys, and renders everything it writes with a real terminal
// emulator (libvterm, through the tests' one screen model), so tests read the
// screen a user would see.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/screen.h"

namespace e2e {

/// How the program's user channel is connected.
enum class Channel {
  Console,       ///< standard input and output are a pseudo-terminal
  SerialPipe,    ///< standard input and output are pipes
  SerialSocket,  ///< standard input and output are one socket (a door's caller connection)
  SerialPty,     ///< standard input and output are a pseudo-terminal
  SerialDevice,  ///< the pseudo-terminal is named by VANTREL_COM1; stdio is /dev/null
};

struct Launch {
  std::string binary;             ///< path of vantrel or vantrel-local
  std::vector<std::string> args;  ///< after the program name
  std::vector<std::string> env;   ///< "NAME=value" entries; nothing else is passed but PATH
  Channel channel = Channel::Console;
  int rows = 25;
  int cols = 80;
  std::string cwd;                              ///< working directory; empty keeps the test's
  std::string deviceVariable = "VANTREL_COM1";  ///< names the pty for SerialDevice
  int outputPipeBytes = 0;                      ///< SerialPipe: shrink the output pipe to this size
  /// SerialPipe: keys already in the input when the program starts, as
  /// keys typed ahead are, so that no start is too quick for them.
  std::string typedAhead;
  std::string account;  ///< when the tests run as root: run as this user (e.g. "nobody")
  long long fileSizeLimit =
      -1;  ///< bytes a file may grow to (RLIMIT_FSIZE) from the start; -1 for no limit
  bool coreDumps =
      false;          ///< RLIMIT_CORE raised to its hard limit, so that a crash may leave a core
  bool utf8 = false;  ///< the emulator reads UTF-8 (else one byte per character)
  std::string
      queryAnswer;  ///< sent as keys whenever the emulator answers a query; empty: answers dropped
  /// The output is rendered by the emulator; off, it is only kept in
  /// Program::output (for a timed run, which the emulator would slow down).
  bool render = true;
  /// The program is stopped at its exit (ptrace), so that its memory can be
  /// read then (Program::peakKb, privateKb).
  bool memoryAtExit = false;
};

/// A running (or ended) program and its rendered screen.
struct Program {
  pid_t pid = -1;
  int inputFd = -1;           ///< keys go here
  int outputFd = -1;          ///< the channel's output comes from here
  int ptySlave = -1;          ///< kept open for termios checks (pty channels)
  termios initialSettings{};  ///< the pty's settings before the program started
  std::string stderrPath;
  std::string output;  ///< every byte the channel received, in order
  std::unique_ptr<test_support::TerminalScreen> screen;  ///< what the user sees
  int rows = 0, cols = 0;
  std::string binary;  ///< the program started, for messages
  bool exited = false;
  int exitCode = -1;  ///< exit status, or 128 + signal; tests read it with waitExit or exitCodeOf
  mutable bool exitCodeRead = false;  ///< the test has looked at how the program ended
  struct rusage usage {};
  std::string queryAnswer;  ///< see Launch::queryAnswer
  int queriesAnswered = 0;  ///< times the emulator answered a query the output held
  /// With Launch::memoryAtExit, the memory of the program's own address space
  /// at its exit, in KiB (-1 until then). Unlike the ru_maxrss of a child, the
  /// peak does not count the test's pages that the child shared before its exec.
  long peakKb = -1;     ///< peak resident size (VmHWM): mapped code and data pages
  long privateKb = -1;  ///< resident private memory (RssAnon): heap, stack, tables
  /// Kills a program still running. A program whose exit code the test never
  /// read fails the test here, unless the test has failed already.
  ~Program();
};

std::unique_ptr<Program> launch(const Launch& how);

/// Sends bytes as typed keys.
void send(Program& program, std::string_view keys);
/// Closes the channel's input side (a hang-up).
void closeInput(Program& program);
/// Reads output for a while without waiting for anything in particular.
void pump(Program& program, int milliseconds);
/// Waits until the condition holds, reading output meanwhile; false on timeout.
bool waitUntil(Program& program, const std::function<bool()>& condition, int timeoutMs = 10000);
/// Waits until the rendered screen shows the text somewhere.
bool waitForScreen(Program& program, std::string_view text, int timeoutMs = 10000);
/// Waits until the raw output holds the bytes (after position `from`).
bool waitForOutput(Program& program, std::string_view bytes, int timeoutMs = 10000,
                   std::size_t from = 0);
/// Waits for the program to end and returns its exit code (128 + signal when
/// killed). A program that has not ended within timeoutMs is killed, the test
/// fails, and -1 is returned. This (or exitCodeOf) is how a test reads the
/// exit code of every program it starts.
int waitExit(Program& program, int timeoutMs = 10000);
/// The exit code of a program that has ended, counted as read; -1 while it runs.
int exitCodeOf(const Program& program);
/// Waits for the end without judging it, for helpers that end a program
/// themselves or read its code for the test later: the exit code, or -1
/// when it did not end in time (it is then killed).
int collectExit(Program& program, int timeoutMs = 10000);

/// The screen functions below read the emulator, which a run with
/// Launch::render off does not have: there they find nothing.

/// Row text (1-based), trailing blanks removed.
std::string screenRow(Program& program, int row);
/// The whole screen, rows joined with "\n".
std::string screenText(Program& program);
/// Row text as UTF-8 (for an emulator that reads UTF-8), a wide character
/// once for its two cells, trailing blanks removed.
std::string screenRowUtf8(Program& program, int row);
/// The character at (column, row), 1-based.
char cellChar(Program& program, int column, int row);
bool cellReverse(Program& program, int column, int row);
bool cellBold(Program& program, int column, int row);

/// Standard error of the program so far.
std::string stderrText(const Program& program);

/// Output lines split at CR LF (the serial channel's line end).
std::vector<std::string> outputLines(const Program& program);

/// Paths of the built programs.
std::string doorBinary();
std::string localBinary();
/// The shared corpus directory, or empty when it is absent.
std::string sharedDir();

}  // namespace e2e

namespace e2e {

/// What a program run to its end left.
struct Finished {
  std::unique_ptr<Program> program;  ///< the ended program
  /// Its exit code (read: the program's drop no longer fails the test).
  int code() const { return exitCodeOf(*program); }
  std::string output;
  std::string stderrText;
  std::vector<std::string> lines;  ///< output split at CR LF
  std::string screen;
};

/// The start of the group menu offered at the end of a run that found nothing new.
inline constexpr std::string_view GroupMenuStart =
    "no new articles in your groups - J to join groups";
/// Waits until the program ends or offers the group menu, and answers the
/// menu with Enter, which leaves.
void leaveGroupMenu(Program& program, int timeoutMs = 10000);

/// Starts the program, sends `keys`, then answers every selection screen that
/// appears with Q (when quitSelections), and waits for the end.
Finished runToEnd(const Launch& how, const std::string& keys = "", bool quitSelections = true);
/// True when one output line is exactly `line`.
bool hasLine(const Finished& run, const std::string& line);
/// The output line after the first line equal to `marker`; "<none>" when absent.
std::string lineAfter(const Finished& run, const std::string& marker);

}  // namespace e2e
