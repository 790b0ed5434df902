// The Terminal's channel: the console, a serial device or standard input and
// output, put into raw mode; the bytes collected for it and written out, its
// failures (a dropped line ends the program) and the fatal path's hooks.
// Also the one state record the terminal files share.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/build_profile.h"
#include "terminal/key_decoder.h"
#include "terminal/telnet_filter.h"
#include "text/charset.h"

/// Flushes and restores the terminal modes; safe to call more than once.
void termRestore();
/// Ends the channel: output flushed, modes restored, a device closed, keys
/// not yet read dropped. The next write opens the profile's default again.
void termCloseChannel();
/// Writes pending output. True when all of it went out; false when it was
/// dropped (the line is dead, or a signal is ending the program).
bool termFlush();

/// Telnet mode on the serial channel: offers WILL ECHO, WILL SUPPRESS-GO-AHEAD
/// and DO SUPPRESS-GO-AHEAD now, answers the client's requests, and doubles
/// every 255 written from now on. Nothing on the console.
void termStartTelnet();
/// The screen's layout: the program's own, except on a console window of
/// fewer than 25 rows, where it is the door's (chosen when the console opens).
const ScreenLayout& termLayout();
/// True when the serial channel's input is a socket (a door started by a
/// socket unit, inetd or a BBS on a TCP connection).
bool termChannelIsSocket();

/// True when standard error is the same file as the channel's output.
bool termStderrIsChannel();
/// Writes "<program>: " + text and a line end to the sysop's log, standard
/// error, unless that is the caller's channel (a failed write is let be).
void termSysopLog(const std::string& text);

// What the other terminal files take from the channel; for them only.
namespace terminal_detail {

enum class ChannelKind : uint8_t { None, Console, Serial };

/// The time this call may last, as a board's drop file gives it.
struct TimeLimit {
  int64_t warnAtMs = -1;       ///< monotonic time of the one-minute notice; -1: no limit
  int64_t endAtMs = -1;        ///< monotonic time the call ends
  bool warned = false;         ///< the notice has been written
  bool ending = false;         ///< timeUp runs: no second end from its own waits
  void (*timeUp)() = nullptr;  ///< the program's end of the call
};

/// A terminal whose modes were changed, and how to put them back.
struct SavedMode {
  int fd = -1;          ///< -1 when the slot is unused
  termios saved{};      ///< the modes found at the start
  termios raw{};        ///< the modes the program runs with
  bool active = false;  ///< raw modes are in force now
};

/// The Terminal's state: the channel open now, what is waiting to be written
/// and what was read but not taken as keys yet. Only the terminal files touch it.
struct TerminalState {
  ChannelKind kind = ChannelKind::None;         ///< None until a channel is opened
  std::string devicePath;                       ///< the device opened, empty for stdio
  int handedFd = -1;                            ///< the descriptor handed over, else -1
  int16_t port = 0;                             ///< the serial port number
  int inFd = -1;                                ///< where keys come from
  int outFd = -1;                               ///< where output goes
  int deviceFd = -1;                            ///< owned device descriptor, else -1
  SavedMode modes[2];                           ///< input and (if another one) output terminal
  bool dead = false;                            ///< the line dropped: write nothing more
  bool openFailed = false;                      ///< the port device could not be opened
  bool inputEnded = false;                      ///< end of input seen; keys held before it go first
  bool sizeChecked = false;                     ///< the console size has been looked at
  ScreenLayout layout = ProgramLayout;          ///< the screen's layout, set by the size check
  bool exitHookSet = false;                     ///< termRestore is registered with atexit
  bool hooksSet = false;                        ///< the fatal path has the channel's hooks
  std::string output;                           ///< bytes not yet written
  uint8_t input[256];                           ///< bytes read, not yet decoded
  int inputPos = 0;                             ///< the next byte of input to decode
  int inputLength = 0;                          ///< how many bytes of input were read
  KeyDecoder decoder;                           ///< keys decoded from the bytes taken
  TelnetFilter telnet;                          ///< telnet commands taken out of serial input
  TermCharset charset = TermCharset::EightBit;  ///< the caller's charset, for content text
  TimeLimit limit;                              ///< the end of the call, when a board set one
};

extern TerminalState term;

/// The line end of both channels.
inline constexpr std::string_view ChannelLineEnd = "\r\n";

/// Opens the channel the options name (see termOpenChannel), closing an
/// earlier one that differs; keys read from another source are dropped.
void openNamedChannel(bool localMode, int16_t fossilPort, int handedFd);
/// Opens the profile's default channel when none is open: false when its
/// device could not be opened (the program is ending then).
bool ensureOpen();
/// The line dropped: nothing more is written, exit code 129.
[[noreturn]] void hangUp();
/// A failed read or write of the line: a hang-up, else the error report.
[[noreturn]] void lineFailed(int error, const char* operation, bool writing);
/// Puts the terminals' modes back as they were found (TCSANOW: waiting for
/// output to drain could block for ever on a dead line).
void leaveRawModes();
/// Puts the program's raw modes in force again.
void reenterRawModes();
/// True when text bound for the caller's line needs its 255s doubled.
bool needsTelnetEscape(std::string_view bytes);
/// Writes the collected output out: true when all of it went out, false
/// when it was dropped (the line is dead, or a signal is ending the program).
bool flushOutput();
/// Protocol bytes (telnet answers, sequences) collected as they are.
void putRaw(std::string_view bytes);
/// Text for the caller's line collected, its 255s doubled in telnet mode.
void put(std::string_view bytes);

}  // namespace terminal_detail
