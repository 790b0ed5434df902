// The Terminal on Linux. Two channels speak the same byte protocol through
// one output buffer and one key decoder:
//   console  standard input and output (stdin put into raw mode when it is a
//            terminal); ESC "[" row ";" col "H", ESC "[K", ESC "[2J" ESC "[H",
//            bold ESC "[1m" / ESC "[22m" for the high-intensity bit;
//   serial   the descriptor a board's drop file hands over, else the device
//            of VANTREL_COM1 / VANTREL_COM2, else standard input and output;
//            ESC "[" row ";" col "f", ESC "[0K", ESC "[2J" ESC "[1;1f",
//            reverse ESC "[7m" / ESC "[m".
// Lines end with CR LF on both. Output is collected and written before every
// wait for input, before a child runs and at the end. A dropped line (end of
// input, EIO, EPIPE) ends the program with exit code 129.
#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/build_profile.h"
#include "base/short_string.h"
#include "platform/environment.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "platform/text_file.h"
#include "terminal/content_filter.h"
#include "terminal/key_codes.h"
#include "terminal/key_decoder.h"
#include "terminal/telnet_filter.h"
#include "text/cell_width.h"

namespace {

/// How long the rest of an escape sequence may take to follow its ESC.
constexpr int EscapeWaitMs = 50;
/// How long a terminal's answer string may pause before it counts as ended:
/// longer, as a long answer may come in more than one packet.
constexpr int StringWaitMs = 250;
/// Longest line of the serial line editor.
constexpr std::size_t SerialLineMax = 250;
/// Longest line of the console's line reader.
constexpr std::size_t ConsoleLineMax = 126;
/// Output collected beyond this is written without waiting for a key.
constexpr std::size_t OutputChunk = 8192;
/// Width of the console screen.
constexpr int ScreenColumns = 80;

enum class ChannelKind : uint8_t { None, Console, Serial };

/// Which channel the options name: the kind and, for a serial port, the
/// descriptor handed over or the device variable's path (-1 and empty for
/// standard input and output).
struct ChannelChoice {
  ChannelKind kind = ChannelKind::None;
  std::string devicePath;
  int handedFd = -1;
  int16_t port = 0;
};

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

struct TerminalState {
  ChannelKind kind = ChannelKind::None;  ///< None until a channel is opened
  std::string devicePath;                ///< the device opened, empty for stdio
  int handedFd = -1;                     ///< the descriptor handed over, else -1
  int16_t port = 0;                      ///< the serial port number
  int inFd = -1;                         ///< where keys come from
  int outFd = -1;                        ///< where output goes
  int deviceFd = -1;                     ///< owned device descriptor, else -1
  SavedMode modes[2];                    ///< input and (if another one) output terminal
  bool dead = false;                     ///< the line dropped: write nothing more
  bool openFailed = false;               ///< the port device could not be opened
  bool inputEnded = false;               ///< end of input seen; keys held before it go first
  bool sizeChecked = false;              ///< the console size has been looked at
  bool exitHookSet = false;              ///< termRestore is registered with atexit
  std::string output;                    ///< bytes not yet written
  uint8_t input[256];                    ///< bytes read, not yet decoded
  int inputPos = 0;
  int inputLength = 0;
  KeyDecoder decoder;
  TelnetFilter telnet;                          ///< telnet commands taken out of serial input
  TermCharset charset = TermCharset::EightBit;  ///< the caller's charset, for content text
  TimeLimit limit;                              ///< the end of the call, when a board set one
};

TerminalState term;

// ---- choosing and opening the channel ----

ChannelChoice choiceFor(bool localMode, int16_t port, int handedFd) {
  ChannelChoice choice;
  choice.port = port;
  if (localMode) {
    choice.kind = ChannelKind::Console;
    return choice;
  }
  choice.kind = ChannelKind::Serial;
  choice.handedFd = handedFd;
  if (handedFd >= 0) return choice;
  std::string device;
  if (port == 0) device = getEnv("VANTREL_COM1");
  if (port == 1) device = getEnv("VANTREL_COM2");
  if (device != "-") choice.devicePath = device;
  return choice;
}

bool sameTerminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// The console runs with the keyboard raw: every key, Ctrl-S, Ctrl-Q and
// Break included, reaches the program as the byte it is.
void makeConsoleRaw(termios& t) {
  // Input: no CR/NL translation, no flow-control keys, no break signal, all
  // eight bits.
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  // Output: bytes go out as they are; the program writes CR LF itself.
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Eight-bit characters.
  t.c_cflag |= CS8;
  // No echo, no line buffering, no signal keys (Ctrl-C is a key), no
  // Ctrl-V style extensions.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  // A read returns as soon as one byte is there.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// On a serial port only the line discipline is changed; speed, character
// size, parity and the modem lines stay as the system set them.
void makeSerialRaw(termios& t) {
  // No echo, no canonical input, no signals, no extensions.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  // No CR/NL translation and no XON/XOFF on input.
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  // No output processing.
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

void enterRawMode(SavedMode& slot, int fd, bool console) {
  if (!isatty(fd) || tcgetattr(fd, &slot.saved) != 0) return;
  slot.fd = fd;
  slot.raw = slot.saved;
  if (console)
    makeConsoleRaw(slot.raw);
  else
    makeSerialRaw(slot.raw);
  slot.active = tcsetattr(fd, TCSANOW, &slot.raw) == 0;
  if (!term.exitHookSet) {
    term.exitHookSet = true;
    std::atexit(termRestore);  // a return from main restores the modes too
  }
}

// TCSANOW: waiting for output to drain could block for ever on a dead line.
void leaveRawModes() {
  for (SavedMode& slot : term.modes) {
    if (slot.fd >= 0 && slot.active) tcsetattr(slot.fd, TCSANOW, &slot.saved);
    slot.active = false;
  }
}

void reenterRawModes() {
  for (SavedMode& slot : term.modes)
    if (slot.fd >= 0 && !slot.active) slot.active = tcsetattr(slot.fd, TCSANOW, &slot.raw) == 0;
}

bool stderrIsChannelHook() { return termStderrIsChannel(); }
bool lineIsDeadHook() { return term.dead; }
void writeLineHook(const std::string& line) {
  if (term.dead || term.openFailed) return;
  termWriteLn(line);
  termFlush();
}

void registerHooks() {
  FatalHooks hooks;
  hooks.writeLine = writeLineHook;
  hooks.flush = [] { termFlush(); };
  hooks.restore = termRestore;
  hooks.stderrIsChannel = stderrIsChannelHook;
  hooks.lineIsDead = lineIsDeadHook;
  setFatalHooks(hooks);
}

// No channel exists yet to carry the message, so it goes to standard error.
[[noreturn]] void channelFailed(const std::string& what, int error) {
  term.openFailed = true;
  term.kind = ChannelKind::None;
  writeWarning(std::string(DeliverableName) + ": cannot " + what + ": " + std::strerror(error));
  fatalExit(ExitFailure);
}

[[noreturn]] void portOpenFailed(const std::string& device, int error) {
  channelFailed("open port device " + device, error);
}

// A regular file named by mistake would have its start overwritten by the
// screen: only a device, a socket or a pipe can be a caller's line.
int lineFileError(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return errno;
  return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) ? ENOTTY : 0;
}

// The caller's line a board hands over as an open descriptor: used as it
// is, kept from the programs vantrel starts but the editor.
void useHandedLine(int fd) {
  const int error = lineFileError(fd);
  if (error != 0)
    channelFailed("use the caller's line, descriptor " + std::to_string(fd) + " of the drop file",
                  error);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  term.deviceFd = term.inFd = term.outFd = fd;
  enterRawMode(term.modes[0], fd, false);
}

void openChannel(const ChannelChoice& choice) {
  term.kind = choice.kind;
  term.devicePath = choice.devicePath;
  term.handedFd = choice.handedFd;
  term.port = choice.port;
  term.dead = false;
  term.modes[0] = SavedMode{};
  term.modes[1] = SavedMode{};
  if (choice.handedFd >= 0) {
    useHandedLine(choice.handedFd);
  } else if (!choice.devicePath.empty()) {
    // O_NONBLOCK: a modem line without carrier must not hang the open.
    int fd = ::open(choice.devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) portOpenFailed(choice.devicePath, errno);
    if (lineFileError(fd) == ENOTTY) {
      ::close(fd);
      portOpenFailed(choice.devicePath, ENOTTY);
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    term.deviceFd = term.inFd = term.outFd = fd;
    enterRawMode(term.modes[0], fd, false);
  } else {
    term.deviceFd = -1;
    term.inFd = STDIN_FILENO;
    term.outFd = STDOUT_FILENO;
    bool console = choice.kind == ChannelKind::Console;
    enterRawMode(term.modes[0], STDIN_FILENO, console);
    // A serial caller's output side may be a terminal of its own.
    if (!console && isatty(STDOUT_FILENO) &&
        !(isatty(STDIN_FILENO) && sameTerminal(STDIN_FILENO, STDOUT_FILENO)))
      enterRawMode(term.modes[1], STDOUT_FILENO, false);
  }
  registerHooks();
}

bool flushOutput();

void closeChannel() {
  flushOutput();
  leaveRawModes();
  if (term.deviceFd >= 0) ::close(term.deviceFd);
  term.deviceFd = term.inFd = term.outFd = -1;
  term.kind = ChannelKind::None;
}

// Writes go to the profile's default channel until termOpenChannel runs.
bool ensureOpen() {
  if (term.kind != ChannelKind::None) return true;
  if (term.openFailed) return false;
  openChannel(choiceFor(DefaultLocalMode, DefaultFossilPort, -1));
  return true;
}

void checkConsoleSize() {
  term.sizeChecked = true;
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return;
  if (size.ws_col == 0 && size.ws_row == 0) return;  // the terminal does not say
  if (size.ws_col >= ScreenColumns && size.ws_row >= ScreenRows) return;
  // The screens that follow would hide the notice at once: it waits for a key.
  termWriteLn(DeliverableName, " needs a terminal of 80x", ScreenRows, "; this one is ",
              size.ws_col, "x", size.ws_row);
  termWrite("press any key ");
  termReadKeyPress();
  termNewLine();
}

// ---- failures of the line ----

[[noreturn]] void hangUp() {
  term.dead = true;
  term.output.clear();
  hangUpExit(ExitHangUp);
}

bool isHangUpError(int error) {
  return error == EIO || error == EPIPE || error == ECONNRESET || error == ENOTCONN ||
         error == ETIMEDOUT || error == ENXIO;
}

std::string channelName() {
  if (term.kind == ChannelKind::Console) return "CON";
  if (term.handedFd >= 0) return "descriptor " + std::to_string(term.handedFd);
  if (!term.devicePath.empty()) return term.devicePath;
  if (term.port >= 0) return "COM" + std::to_string(term.port + 1);
  return "CON";
}

[[noreturn]] void lineFailed(int error, const char* operation, bool writing) {
  if (isHangUpError(error)) hangUp();
  if (writing) {
    // The report must not try to write where writing just failed.
    term.dead = true;
    term.output.clear();
  }
  ioFailure(error, operation, channelName());
}

// ---- output ----

void waitWritable() {
  pollfd p{term.outFd, POLLOUT, 0};
  if (poll(&p, 1, -1) < 0 && errno == EINTR) checkPendingSignal();
}

// True when the line takes at least one byte without waiting.
bool writableNow() {
  pollfd p{term.outFd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) != 0;
}

bool flushOutput() {
  if (term.dead || term.outFd < 0) {
    const bool nothingLost = term.output.empty() && !term.dead;
    term.output.clear();
    return nothingLost;
  }
  while (!term.output.empty()) {
    // Once a signal has told the program to end, the line gets only what it
    // takes without waiting, a byte at a time (more could block on a
    // pseudo-terminal with little room): a caller who stopped reading must
    // not keep a stopped program alive. The rest is dropped.
    const bool ending = pendingSignal() != 0;
    if (ending && !writableNow()) {
      term.output.clear();
      return false;
    }
    const std::size_t size = ending ? 1 : term.output.size();
    ssize_t n = ::write(term.outFd, term.output.data(), size);
    if (n > 0) {
      // Drop what went out before anything else can run (a signal's fatal
      // path flushes too and must not send it twice).
      term.output.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      checkPendingSignal();
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitWritable();  // someone left the descriptor non-blocking
    } else {
      lineFailed(n == 0 ? EIO : errno, "writing", true);
    }
  }
  return true;
}

// Protocol bytes (telnet answers) go out as they are.
void putRaw(std::string_view bytes) {
  if (!ensureOpen()) return;
  term.output.append(bytes);
  if (term.output.size() >= OutputChunk) flushOutput();
}

// True when text bound for the caller's line needs its 255s doubled.
bool needsTelnetEscape(std::string_view bytes) {
  return term.telnet.telnetMode && bytes.find('\xff') != std::string_view::npos;
}

// Long runs of output with no wait in between still reach the user.
void put(std::string_view bytes) {
  if (needsTelnetEscape(bytes))
    putRaw(telnetEscapeOutput(bytes));
  else
    putRaw(bytes);
}

bool onConsole() {
  ensureOpen();
  return term.kind == ChannelKind::Console;
}

// ---- input ----

// poll, except that a signal recorded before the wait ends the program
// instead of being noticed only after the next key: the signals that end it
// are blocked while the record is checked and let in by ppoll atomically.
int waitReadable(pollfd& p, int timeoutMs) {
  checkPendingSignal();
  if (timeoutMs == 0) return poll(&p, 1, 0);
  sigset_t ending, previous;
  sigemptyset(&ending);
  sigaddset(&ending, SIGHUP);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  checkPendingSignal();
  timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int ready = ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, &previous);
  int saved = errno;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = saved;
  return ready;
}

// Waits up to timeoutMs (-1: for ever) for bytes and reads what is there.
// False when none came in time.
bool receive(int timeoutMs) {
  if (term.inputEnded) hangUp();
  for (;;) {
    pollfd p{term.inFd, POLLIN, 0};
    int ready = waitReadable(p, timeoutMs);
    if (ready < 0) {
      if (errno != EINTR) lineFailed(errno, "reading", false);
      checkPendingSignal();
      continue;
    }
    if (ready == 0) return false;
    if (p.revents & POLLNVAL) hangUp();  // no standard input at all
    ssize_t n = ::read(term.inFd, term.input, sizeof term.input);
    if (n > 0) {
      term.inputPos = 0;
      term.inputLength = static_cast<int>(n);
      return true;
    }
    if (n == 0) {
      // An ESC typed just before the end is still a key.
      if (!decoderHolding(term.decoder)) hangUp();
      term.inputEnded = true;
      return false;
    }
    if (errno == EINTR) {
      checkPendingSignal();
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (timeoutMs == 0) return false;
    } else {
      lineFailed(errno, "reading", false);
    }
  }
}

// On the serial channel telnet commands are taken out first: a caller's
// client (or a front end) may send them at any time, and none is a key.
void feedDecoder() {
  std::string answers;
  while (term.inputPos < term.inputLength && decoderRoom(term.decoder) >= MaxKeysPerStep) {
    uint8_t byte = term.input[term.inputPos++];
    if (term.kind == ChannelKind::Serial && !telnetFilterByte(term.telnet, byte, byte, answers)) {
      continue;
    }
    decodeByte(term.decoder, byte);
  }
  if (!answers.empty()) putRaw(answers);
}

bool inputBuffered() { return term.inputPos < term.inputLength; }

// ---- the time limit of a call ----

int64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long a wait for a key may last before the time limit acts; -1: for ever.
int limitWaitMs() {
  const TimeLimit& limit = term.limit;
  if (limit.endAtMs < 0 || limit.ending) return -1;
  const int64_t next = limit.warned ? limit.endAtMs : limit.warnAtMs;
  return static_cast<int>(std::clamp<int64_t>(next - monotonicMs(), 0, 24 * 3600 * 1000));
}

// The notice on the screen's last row, highlighted; the cursor goes back to
// where it was (ESC 7 saves it, ESC 8 restores it), so the screen above the
// notice stays as it is.
void writeLimitNotice(std::string_view text) {
  put("\0337");
  termGotoXY(1, ScreenRows);
  termHighlight();
  put(" ");
  put(text);
  put(" ");
  termNormal();
  termClearEol();
  put("\0338");
  flushOutput();
}

// The one-minute notice and the end of the call, when they are due.
void checkTimeLimit() {
  TimeLimit& limit = term.limit;
  if (limit.endAtMs < 0 || limit.ending) return;
  const int64_t now = monotonicMs();
  if (!limit.warned && now >= limit.warnAtMs) {
    limit.warned = true;
    writeLimitNotice("one minute left of this call");
  }
  if (now < limit.endAtMs) return;
  limit.ending = true;
  writeLimitNotice("the time of this call is up - goodbye");
  if (limit.timeUp != nullptr) limit.timeUp();
  normalExit(ExitOk);
}

void eraseLast(std::string& text) {
  termWrite("\b", " ", "\b");
  text.pop_back();
}

// Every key not named below is ignored without echo: other control bytes,
// LF included, bytes of 128 and more (so a special key's 0 and code), and
// printable keys once the line is full.
std::string readSerialLine() {
  std::string text;
  for (;;) {
    uint8_t key = termReadKey();
    if (key == KeyDelete || key == KeyBackspace) {
      if (!text.empty()) eraseLast(text);
    } else if (key == KeyEnter) {
      termNewLine();
      return text;
    } else if (key >= 32 && key <= KeyDelete && text.size() < SerialLineMax) {
      text.push_back(static_cast<char>(key));
      put(std::string_view(text).substr(text.size() - 1));
    }
  }
}

// The console's line reader: Backspace, Escape (the whole line) and Enter
// edit; control keys, bytes of 128 and more (a special key's 0 and code among
// them) and printable keys past 126 are dropped.
std::string readConsoleLine() {
  std::string text;
  for (;;) {
    uint8_t key = termReadKey();
    if (key == KeyBackspace || key == KeyDelete) {
      if (!text.empty()) eraseLast(text);
    } else if (key == KeyEscape) {
      while (!text.empty()) eraseLast(text);
    } else if (key == KeyEnter || key == KeyLineFeed) {
      termNewLine();
      return cutText(text);
    } else if (key >= 32 && key < KeyDelete && text.size() < ConsoleLineMax) {
      text.push_back(static_cast<char>(key));
      put(std::string_view(text).substr(text.size() - 1));
    }
  }
}

}  // namespace

void termOpenChannel(bool localMode, int16_t fossilPort, int handedFd) {
  ChannelChoice choice = choiceFor(localMode, fossilPort, handedFd);
  int oldInFd = term.inFd;
  if (term.kind != ChannelKind::None &&
      (term.kind != choice.kind || term.devicePath != choice.devicePath ||
       term.handedFd != choice.handedFd)) {
    closeChannel();
  }
  if (term.kind == ChannelKind::None) openChannel(choice);
  term.port = choice.port;
  if (term.inFd != oldInFd) {
    // Keys read from another source are not this channel's.
    term.inputPos = term.inputLength = 0;
    term.decoder = KeyDecoder{};
    term.telnet = TelnetFilter{};
    term.inputEnded = false;
  }
  registerHooks();
  if (term.kind == ChannelKind::Console && !term.sizeChecked) checkConsoleSize();
}

void termWarn(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) termWriteLn(line);
  for (const std::string& line : lines) termSysopLog(line);
}

void termFail(int code, const std::vector<std::string>& lines) {
  // Written while the channel is still in its own mode, as every other line.
  termWarn(lines);
  fatalExit(code);
}

void termWarnNotice(std::string_view before, std::string_view value, std::string_view after) {
  termWriteNotice(before, value, after);
  termSysopLog(std::string(before) + std::string(value) + std::string(after));
}

void termFailNotice(int code, std::string_view before, std::string_view value,
                    std::string_view after) {
  termWarnNotice(before, value, after);
  fatalExit(code);
}

void termRestore() {
  flushOutput();
  leaveRawModes();
}

void termCloseChannel() {
  if (term.kind != ChannelKind::None) closeChannel();
  bool exitHookSet = term.exitHookSet;
  TermCharset charset = term.charset;
  term = TerminalState{};
  term.exitHookSet = exitHookSet;
  term.charset = charset;
}

void termSetTimeLimit(int64_t seconds, void (*timeUp)()) {
  TimeLimit& limit = term.limit;
  limit = TimeLimit{};
  if (seconds <= 0) return;
  const int64_t now = monotonicMs();
  limit.endAtMs = now + std::min<int64_t>(seconds, 366LL * 24 * 3600) * 1000;
  limit.warnAtMs = std::max(now, limit.endAtMs - 60 * 1000);
  limit.timeUp = timeUp;
}

bool termFlush() { return flushOutput(); }

void termWriteText(std::string_view text) { put(text); }

int termWriteContent(std::string_view text, int cells) {
  std::string safe = contentSafeText(text, term.charset);
  std::string_view shown = cells < 0 ? std::string_view(safe) : fitCells(safe, cells, term.charset);
  put(shown);
  return cellsOf(shown, term.charset);
}

void termWriteNotice(std::string_view before, std::string_view value, std::string_view after) {
  put(before);
  termWriteContent(value);
  put(after);
  termNewLine();
}

void termSetCharset(TermCharset charset) { term.charset = charset; }

TermCharset termCharset() { return term.charset; }

void termStartTelnet() {
  if (!ensureOpen() || term.kind != ChannelKind::Serial || term.telnet.telnetMode) return;
  term.telnet.telnetMode = true;
  putRaw(telnetOpening());
}

bool termChannelIsSocket() {
  struct stat info;
  return ensureOpen() && term.kind == ChannelKind::Serial && term.inFd >= 0 &&
         ::fstat(term.inFd, &info) == 0 && S_ISSOCK(info.st_mode);
}

void termWriteInt(int32_t n, int width) {
  // Built in place: the selection screen writes numbers in every row.
  // The digits go after room for the widest padding, which is put before them.
  char text[32];
  char* const digits = text + 20;
  char* const end = std::to_chars(digits, text + sizeof text, n).ptr;
  const std::size_t count = static_cast<std::size_t>(end - digits);
  const std::size_t shown = std::max(count, static_cast<std::size_t>(std::clamp(width, 0, 20)));
  std::memset(end - shown, ' ', shown - count);
  put(std::string_view(end - shown, shown));
}

void termNewLine() { put("\r\n"); }

namespace {

/// Writes ESC [ row ; column and the final byte, built in place.
void putPlace(int row, int column, char final) {
  char text[32] = "\x1b[";
  char* at = std::to_chars(text + 2, text + 14, row).ptr;
  *at++ = ';';
  at = std::to_chars(at, at + 12, column).ptr;
  *at++ = final;
  putRaw(std::string_view(text, static_cast<std::size_t>(at - text)));
}

}  // namespace

void termGotoXY(int column, int row) {
  if (onConsole()) {
    // The console takes the low 8 bits and ignores a place off the screen.
    int c = column & 0xFF, r = row & 0xFF;
    if (c < 1 || c > ScreenColumns || r < 1 || r > ScreenRows) return;
    putPlace(r, c, 'H');
  } else {
    putPlace(row, column, 'f');
  }
}

void termClearEol() { put(onConsole() ? "\x1b[K" : "\x1b[0K"); }

void termClearScreen() {
  if (onConsole()) {
    put("\x1b[2J\x1b[H");
  } else {
    put("\x1b[2J");
    termGotoXY(1, 1);
  }
}

void termHighlight() { put(onConsole() ? "\x1b[1m" : "\x1b[7m"); }

void termNormal() { put(onConsole() ? "\x1b[22m" : "\x1b[m"); }

bool termKeyReady() {
  if (!ensureOpen()) return false;
  checkPendingSignal();
  if (decoderHasKey(term.decoder) || decoderHolding(term.decoder)) return true;
  // Called by the scan between entries: one poll, nothing more. Output is
  // not written out here: the scan writes its progress marks by time.
  if (!inputBuffered() && !receive(0)) return false;
  feedDecoder();
  // Bytes that were only telnet commands are no key.
  return decoderHasKey(term.decoder) || decoderHolding(term.decoder) || inputBuffered();
}

bool termSpecialCodePending() {
  return decoderHasKey(term.decoder) && decoderPeekKey(term.decoder) >= 128;
}

uint8_t termReadKeyPress() {
  uint8_t key = termReadKey();
  if (key == 0 && termSpecialCodePending()) termReadKey();
  return key;
}

uint8_t termReadKey() {
  if (!ensureOpen()) fatalExit(ExitFailure);
  if (!term.output.empty()) flushOutput();
  for (;;) {
    feedDecoder();
    if (decoderHasKey(term.decoder)) return decoderTakeKey(term.decoder);
    if (inputBuffered()) continue;
    if (decoderHolding(term.decoder)) {
      // The rest of an escape sequence arrives with it or not at all.
      const bool inString = decoderInString(term.decoder);
      if (!receive(inString ? StringWaitMs : EscapeWaitMs)) decodeTimeout(term.decoder);
    } else {
      checkTimeLimit();
      receive(limitWaitMs());
    }
  }
}

std::string termReadLine() { return onConsole() ? readConsoleLine() : readSerialLine(); }

void termSuspend() {
  flushOutput();
  leaveRawModes();
}

void termResume() { reenterRawModes(); }

int termChildFd() { return term.deviceFd; }

ChannelFds termChannelFds() {
  ensureOpen();
  ChannelFds fds;
  fds.inFd = term.inFd;
  fds.outFd = term.outFd;
  fds.isTerminal = term.inFd >= 0 && term.outFd >= 0 && isatty(term.inFd) && isatty(term.outFd);
  return fds;
}

std::string termTakeUnreadInput() {
  std::string bytes(reinterpret_cast<const char*>(term.input) + term.inputPos,
                    static_cast<std::size_t>(term.inputLength - term.inputPos));
  term.inputPos = term.inputLength = 0;
  return bytes;
}

namespace {

// The caller's bytes for a child: telnet commands out (the serial channel),
// answered in telnet mode.
std::string fromCallerForChild(std::string_view bytes, std::string& answers) {
  if (term.kind != ChannelKind::Serial) return std::string(bytes);
  std::string data;
  for (char c : bytes) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (telnetFilterByte(term.telnet, byte, byte, answers)) data += static_cast<char>(byte);
  }
  return data;
}

// A child's output for the caller's line: every 255 doubled in telnet mode.
std::string toCallerFromChild(std::string_view bytes) {
  if (needsTelnetEscape(bytes)) return telnetEscapeOutput(bytes);
  return std::string(bytes);
}

}  // namespace

ChannelCoding termChannelCoding() {
  ChannelCoding coding;
  coding.fromCaller = fromCallerForChild;
  coding.toCaller = toCallerFromChild;
  return coding;
}

void termLineDropped() { hangUp(); }

void termSysopLog(const std::string& text) {
  if (!termStderrIsChannel()) writeWarning(std::string(DeliverableName) + ": " + text);
}

void termHoldNotice(std::string_view text) {
  // A line already dropped has no one to tell nor a key to wait for (a
  // notice on the way out after a hang-up).
  if (term.dead) return;
  termClearAt(1, PromptRow);
  termWrite(text, " - press any key ");
  termReadKeyPress();
}

void termLockRefused(const std::string& dosPathOfFile, std::string_view outcome) {
  const std::string lockPath = lockFilePath(dosPathOfFile);
  termSysopLog("lock file " + lockPath + " is not a plain file (a link?) - " +
               std::string(outcome));
  const std::string name = lockPath.substr(lockPath.rfind('\\') + 1);
  termHoldNotice(name + " is not a plain file - " + std::string(outcome));
}

bool termStderrIsChannel() {
  if (term.outFd < 0) return false;
  struct stat err, out;
  if (fstat(STDERR_FILENO, &err) != 0 || fstat(term.outFd, &out) != 0) return false;
  return err.st_dev == out.st_dev && err.st_ino == out.st_ino;
}
