// The Terminal's input on Linux: bytes read from the channel (a wait ends
// early when a signal tells the program to end), telnet commands taken out on
// the serial channel, escape sequences decoded into keys, and the two line
// editors.
#include "terminal/terminal_input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "base/build_profile.h"
#include "base/short_string.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "platform/file_lock.h"
#include "terminal/key_codes.h"
#include "terminal/key_decoder.h"
#include "terminal/telnet_filter.h"
#include "terminal/terminal_channel.h"
#include "terminal/terminal_output.h"

using namespace terminal_detail;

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
  termGotoXY(1, term.layout.rows);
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

void checkConsoleSize() {
  term.sizeChecked = true;
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return;
  if (size.ws_col == 0 && size.ws_row == 0) return;  // the terminal does not say
  // A window too short for the program's own layout gets the door's, which
  // is the smallest screen vantrel draws on.
  if (size.ws_row < ProgramLayout.rows) term.layout = DoorLayout;
  if (size.ws_col >= ScreenColumns && size.ws_row >= DoorLayout.rows) return;
  // The screens that follow would hide the notice at once: it waits for a key.
  termWriteLn(DeliverableName, " needs a terminal of 80x", DoorLayout.rows, "; this one is ",
              size.ws_col, "x", size.ws_row);
  termWrite("press any key ");
  termReadKeyPress();
  termNewLine();
}

}  // namespace

void termOpenChannel(bool localMode, int16_t fossilPort, int handedFd) {
  openNamedChannel(localMode, fossilPort, handedFd);
  if (term.kind == ChannelKind::Console && !term.sizeChecked) checkConsoleSize();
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

std::string termTakeUnreadInput() {
  std::string bytes(reinterpret_cast<const char*>(term.input) + term.inputPos,
                    static_cast<std::size_t>(term.inputLength - term.inputPos));
  term.inputPos = term.inputLength = 0;
  return bytes;
}

void termHoldNotice(std::string_view text) {
  // A line already dropped has no one to tell nor a key to wait for (a
  // notice on the way out after a hang-up).
  if (term.dead) return;
  termClearAt(1, term.layout.promptRow);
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
