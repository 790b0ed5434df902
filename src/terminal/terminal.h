// The Terminal: every character the user sees and every key the user types,
// on the console (localMode) or the serial channel, with the program's ANSI
// sequences. Output is collected and flushed before every wait for input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/pty_relay.h"
#include "text/charset.h"

/// Opens the channel named by the options: the console when localMode, else
/// the descriptor handedFd when it is not -1 (the caller's line a board's
/// drop file names), else the port (0 = COM1, 1 = COM2: the VANTREL_COM1 /
/// VANTREL_COM2 device, or standard input and output when none is set),
/// putting a terminal into raw mode; closes an earlier one that differs.
/// Writes before the first call go to the profile's default channel, opened
/// on demand. A device that cannot be opened, or a descriptor that is not
/// open or is a file: a message on standard error and exit 1.
void termOpenChannel(bool localMode, int16_t fossilPort, int handedFd = -1);
/// The call may last `seconds` more (a board's time left; 0 or less: no
/// limit). A minute before its end a notice shows on the screen's last row;
/// at the end another, then timeUp runs (it keeps what was read and may end
/// the program itself) and the program ends normally, exit 0. Both act while
/// the program waits for a key.
void termSetTimeLimit(int64_t seconds, void (*timeUp)());
/// Flushes and restores the terminal modes; safe to call more than once.
void termRestore();
/// Ends the channel: output flushed, modes restored, a device closed, keys
/// not yet read dropped. The next write opens the profile's default again.
void termCloseChannel();
/// Writes pending output. True when all of it went out; false when it was
/// dropped (the line is dead, or a signal is ending the program).
bool termFlush();

/// Writes the program's own text and sequences as they are.
void termWriteText(std::string_view text);
/// Writes text the program did not write itself (from an article, a header
/// or a user's file), already in the terminal charset: every control byte
/// becomes one stand-in (contentSafeText), and at most `cells` cells are
/// written when cells >= 0. Returns the cells written.
int termWriteContent(std::string_view text, int cells = -1);
/// A notice line quoting a value: the program's text before, the value as
/// content text, the program's text after, a line end.
void termWriteNotice(std::string_view before, std::string_view value, std::string_view after = "");
/// Sets the caller's terminal charset, which content text is shown in (8bit
/// until set).
void termSetCharset(TermCharset charset);
TermCharset termCharset();
/// Telnet mode on the serial channel: offers WILL ECHO, WILL SUPPRESS-GO-AHEAD
/// and DO SUPPRESS-GO-AHEAD now, answers the client's requests, and doubles
/// every 255 written from now on. Nothing on the console.
void termStartTelnet();
/// True when the serial channel's input is a socket (a door started by a
/// socket unit, inetd or a BBS on a TCP connection).
bool termChannelIsSocket();
/// Decimal n, "-" when negative, padded on the left with spaces to width
/// (at most 20).
void termWriteInt(int32_t n, int width = 0);
void termNewLine();
void termGotoXY(int column, int row);
void termClearEol();
void termClearScreen();
/// Highlighted text: reverse video on the serial channel, bold on the console.
void termHighlight();
void termNormal();

namespace terminal_detail {
inline void writePiece(std::string_view text) { termWriteText(text); }
inline void writePiece(const char* text) { termWriteText(text); }
inline void writePiece(const std::string& text) { termWriteText(text); }
template <typename T>
requires std::is_integral_v<T>
inline void writePiece(T n) { termWriteInt(static_cast<int32_t>(n)); }
}  // namespace terminal_detail

/// Writes the pieces in order: texts as they are, integers in decimal.
template <typename... Pieces>
void termWrite(const Pieces&... pieces) {
  (terminal_detail::writePiece(pieces), ...);
}
/// termWrite of the pieces, then a line end.
template <typename... Pieces>
void termWriteLn(const Pieces&... pieces) {
  termWrite(pieces...);
  termNewLine();
}

/// A warning the user is shown: each line through the channel, and each
/// also for the sysop's log (standard error, when that is another file).
void termWarn(const std::vector<std::string>& lines);
/// A failure the user is shown: the lines as termWarn writes them (on the
/// channel and in the sysop's log), then the fatal path.
[[noreturn]] void termFail(int code, const std::vector<std::string>& lines);
/// A warning line quoting a value (a path, a name from a file): written as
/// termWriteNotice writes it, and the same text for the sysop's log.
void termWarnNotice(std::string_view before, std::string_view value, std::string_view after = "");
/// A failure whose line quotes a value: termWarnNotice, then the fatal path.
[[noreturn]] void termFailNotice(int code, std::string_view before, std::string_view value,
                                 std::string_view after = "");

inline void termWriteAt(int column, int row, std::string_view text) {
  termGotoXY(column, row);
  termWriteText(text);
}
inline void termClearAt(int column, int row) {
  termGotoXY(column, row);
  termClearEol();
}

/// True when a key waits (never consumes it). Output stays buffered.
bool termKeyReady();
/// One key, waiting for it. A special key arrives as 0, then 128 + its scan
/// code. End of input or a dead line ends the program (exit 129).
uint8_t termReadKey();
/// True when the key that termReadKey would return next is the second byte
/// of a special key (128 or more, already decoded); does not wait.
bool termSpecialCodePending();
/// One key press: like termReadKey, but a special key's two bytes are taken
/// together and give 0, so that its code cannot act at the next wait.
uint8_t termReadKeyPress();
/// An edited line: the serial editor (250 characters) or the console's line
/// reader (126 characters).
std::string termReadLine();

/// Hands the terminal to a child process (modes restored, output flushed).
void termSuspend();
/// Takes the terminal back after a child process.
void termResume();
/// The descriptor a child should use as its standard input, output and error;
/// -1 when that is the program's own.
int termChildFd();
/// The channel's descriptors for a child that takes it over.
struct ChannelFds {
  int inFd = -1;            ///< where the caller's keys come from
  int outFd = -1;           ///< where the caller's screen is written
  bool isTerminal = false;  ///< both are a terminal a full-screen child can run on
};
ChannelFds termChannelFds();
/// The bytes the channel delivered that no key read has taken yet; they are
/// the next keys of a child that takes the channel over, and are gone here.
std::string termTakeUnreadInput();
/// What the channel does to the bytes a child's pseudo-terminal exchanges
/// with it: the serial channel's telnet commands taken out of the caller's
/// bytes (answered in telnet mode) and, in telnet mode, every 255 written
/// doubled.
ChannelCoding termChannelCoding();
/// The caller hung up while a child had the channel: the program ends with
/// exit code 129, writing nothing more to the line.
[[noreturn]] void termLineDropped();
/// True when standard error is the same file as the channel's output.
bool termStderrIsChannel();
/// Writes "<program>: " + text and a line end to the sysop's log, standard
/// error, unless that is the caller's channel (a failed write is let be).
void termSysopLog(const std::string& text);
/// A notice on the prompt row, " - press any key " after it, held until a key
/// is pressed: for an outcome the caller must see before the screen is drawn
/// again. Nothing once the line has dropped.
void termHoldNotice(std::string_view text);
/// Tells of a lock file that was refused (a link planted at its name, say):
/// "<lock file's name> is not a plain file - <outcome>" held as termHoldNotice
/// holds it, and the lock file's whole path in the sysop's log.
void termLockRefused(const std::string& dosPathOfFile, std::string_view outcome);
