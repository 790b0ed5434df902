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
#include "terminal/terminal_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/build_profile.h"
#include "platform/environment.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "terminal/key_decoder.h"
#include "terminal/telnet_filter.h"

namespace terminal_detail {

TerminalState term;

}  // namespace terminal_detail

using namespace terminal_detail;

namespace {

/// Output collected beyond this is written without waiting for a key.
constexpr std::size_t OutputChunk = 8192;

/// Which channel the options name: the kind and, for a serial port, the
/// descriptor handed over or the device variable's path (-1 and empty for
/// standard input and output).
struct ChannelChoice {
  ChannelKind kind = ChannelKind::None;
  std::string devicePath;
  int handedFd = -1;
  int16_t port = 0;
};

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

bool stderrIsChannelHook() { return termStderrIsChannel(); }
bool lineIsDeadHook() { return term.dead; }
void writeLineHook(const std::string& line) {
  if (term.dead || term.openFailed) return;
  put(line);
  put(ChannelLineEnd);
  flushOutput();
}

// Once for the run: the hooks are the same for every channel.
void registerHooks() {
  if (term.hooksSet) return;
  term.hooksSet = true;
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
// screen: only a device, a socket or a pipe can be a caller's line. False,
// errno set (ENOTTY for a file or a folder), for anything else.
bool isLineFile(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
    errno = ENOTTY;
    return false;
  }
  return true;
}

// The caller's line a board hands over as an open descriptor: used as it
// is, kept from the programs vantrel starts but the editor.
void useHandedLine(int fd) {
  if (!isLineFile(fd)) {
    const int error = errno;
    channelFailed("use the caller's line, descriptor " + std::to_string(fd) + " of the drop file",
                  error);
  }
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
    if (!isLineFile(fd) && errno == ENOTTY) {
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

void closeChannel() {
  flushOutput();
  leaveRawModes();
  if (term.deviceFd >= 0) ::close(term.deviceFd);
  term.deviceFd = term.inFd = term.outFd = -1;
  term.kind = ChannelKind::None;
}

// ---- the line's bytes: writing, failures, a child's share ----

void waitWritable() {
  pollfd p{term.outFd, POLLOUT, 0};
  if (poll(&p, 1, -1) < 0 && errno == EINTR) checkPendingSignal();
}

// True when the line takes at least one byte without waiting.
bool writableNow() {
  pollfd p{term.outFd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) != 0;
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

}  // namespace

namespace terminal_detail {

// ---- what the output and input files take ----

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

// True when text bound for the caller's line needs its 255s doubled.
bool needsTelnetEscape(std::string_view bytes) {
  return term.telnet.telnetMode && bytes.find('\xff') != std::string_view::npos;
}

// Writes go to the profile's default channel until termOpenChannel runs.
bool ensureOpen() {
  if (term.kind != ChannelKind::None) return true;
  if (term.openFailed) return false;
  openChannel(choiceFor(DefaultLocalMode, DefaultFossilPort, -1));
  return true;
}

void openNamedChannel(bool localMode, int16_t fossilPort, int handedFd) {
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
}

// ---- failures of the line ----

void hangUp() {
  term.dead = true;
  term.output.clear();
  hangUpExit(ExitHangUp);
}

void lineFailed(int error, const char* operation, bool writing) {
  if (isHangUpError(error)) hangUp();
  if (writing) {
    // The report must not try to write where writing just failed.
    term.dead = true;
    term.output.clear();
  }
  ioFailure(error, operation, channelName());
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

// Long runs of output with no wait in between still reach the user.
void put(std::string_view bytes) {
  if (needsTelnetEscape(bytes))
    putRaw(telnetEscapeOutput(bytes));
  else
    putRaw(bytes);
}

}  // namespace terminal_detail

void termRestore() {
  flushOutput();
  leaveRawModes();
}

void termCloseChannel() {
  if (term.kind != ChannelKind::None) closeChannel();
  bool exitHookSet = term.exitHookSet;
  bool hooksSet = term.hooksSet;
  TermCharset charset = term.charset;
  term = TerminalState{};
  term.exitHookSet = exitHookSet;
  term.hooksSet = hooksSet;
  term.charset = charset;
}

bool termFlush() { return flushOutput(); }

const ScreenLayout& termLayout() { return term.layout; }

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

void termSysopLog(const std::string& text) {
  if (!termStderrIsChannel()) writeWarning(std::string(DeliverableName) + ": " + text);
}

bool termStderrIsChannel() {
  if (term.outFd < 0) return false;
  struct stat err, out;
  if (fstat(STDERR_FILENO, &err) != 0 || fstat(term.outFd, &out) != 0) return false;
  return err.st_dev == out.st_dev && err.st_ino == out.st_ino;
}
