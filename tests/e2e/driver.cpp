// Starts a program on the chosen channel, feeds its output into libvterm and
// answers questions about the rendered screen.
#include "driver.h"

#include "other_account.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what is available (waiting at most timeoutMs for the first bytes).
bool readSome(Program& program, int timeoutMs) {
  if (program.outputFd < 0) return false;
  pollfd pfd{program.outputFd, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  ssize_t n = read(program.outputFd, buffer, sizeof buffer);
  if (n <= 0) {
    // End of output (pipe closed, or EIO on a pty whose slave side is gone).
    close(program.outputFd);
    if (program.inputFd == program.outputFd) program.inputFd = -1;
    program.outputFd = -1;
    return false;
  }
  program.output.append(buffer, static_cast<std::size_t>(n));
  if (program.screen) program.screen->feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  return true;
}

// The emulator's answer to a query in the output (a cursor report, device
// attributes, a window title): counted, and the test's key bytes sent in
// its place, as a terminal whose answers the program would read as keys.
void answerQuery(Program& program) {
  ++program.queriesAnswered;
  if (!program.queryAnswer.empty() && program.inputFd >= 0) {
    ssize_t ignored =
        write(program.inputFd, program.queryAnswer.data(), program.queryAnswer.size());
    (void)ignored;
  }
}

// The memory of a process as /proc shows it. VmHWM belongs to the process's
// own address space since its exec.
void readMemory(Program& program) {
  std::ifstream status("/proc/" + std::to_string(program.pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 6, "VmHWM:") == 0)
      program.peakKb = std::strtol(line.c_str() + 6, nullptr, 10);
    if (line.compare(0, 8, "RssAnon:") == 0)
      program.privateKb = std::strtol(line.c_str() + 8, nullptr, 10);
  }
}

void reap(Program& program, int options) {
  if (program.exited || program.pid <= 0) return;
  int status = 0;
  struct rusage usage {};
  pid_t done = wait4(program.pid, &status, options, &usage);
  while (done == program.pid && WIFSTOPPED(status)) {
    // A program followed to its exit (Launch::memoryAtExit): its memory is
    // read at the exit stop; any other stop passes its signal on.
    long passed = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      readMemory(program);
      passed = 0;
    }
    ptrace(PTRACE_CONT, program.pid, nullptr, reinterpret_cast<void*>(passed));
    done = wait4(program.pid, &status, options, &usage);
  }
  if (done != program.pid) return;
  program.exited = true;
  program.usage = usage;
  program.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

[[noreturn]] void childFails(const char* what) {
  std::fprintf(stderr, "driver: %s: %s\n", what, std::strerror(errno));
  _exit(127);
}

// The account's ids, looked up before the fork; -1 when the program keeps ours.
struct Account {
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
};

Account accountFor(const Launch& how) {
  Account account;
  if (how.account.empty() || geteuid() != 0) return account;
  if (const passwd* entry = getpwnam(how.account.c_str())) {
    account.uid = entry->pw_uid;
    account.gid = entry->pw_gid;
  }
  return account;
}

void execChild(const Launch& how, const std::string& stderrPath, const Account& account) {
  int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err < 0) childFails("stderr file");
  dup2(err, 2);
  close(err);
  if (account.uid != static_cast<uid_t>(-1) &&
      (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
    childFails("account");
  if (!how.cwd.empty() && chdir(how.cwd.c_str()) != 0) childFails("chdir");
  std::vector<std::string> env = how.env;
  bool hasPath = false;
  for (const auto& entry : env) hasPath |= entry.rfind("PATH=", 0) == 0;
  if (!hasPath)
    env.push_back(std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"));
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args;
  args.push_back(how.binary);
  args.insert(args.end(), how.args.begin(), how.args.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (how.fileSizeLimit >= 0) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(how.fileSizeLimit);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) childFails("file size limit");
  }
  if (how.coreDumps) {
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_CORE, &limit) != 0) childFails("core size limit");
  }
  signal(SIGPIPE, SIG_DFL);
  if (how.memoryAtExit) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
  execve(how.binary.c_str(), argv.data(), envp.data());
  childFails("exec");
}

void setWindowSize(int fd, int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(fd, TIOCSWINSZ, &size);
}

// A program started with Launch::memoryAtExit stops once its exec is done;
// from then on it stops only at its exit (reap reads its memory there), and
// it is killed if the test ends first.
void followToExit(Program& program) {
  int status = 0;
  if (waitpid(program.pid, &status, 0) != program.pid || !WIFSTOPPED(status)) {
    ADD_FAILURE() << program.binary << " did not stop at its start for the memory at its exit";
    return;
  }
  ptrace(PTRACE_SETOPTIONS, program.pid, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
  ptrace(PTRACE_CONT, program.pid, nullptr, nullptr);
}

}  // namespace

Program::~Program() {
  const bool running = !exited && pid > 0;
  if (running) {
    kill(pid, SIGKILL);
    reap(*this, 0);
  }
  if (pid > 0 && !exitCodeRead && !::testing::Test::HasFailure())
    ADD_FAILURE() << binary << (running ? " was still running and" : "")
                  << " ended without the test checking its exit code (" << exitCode << ")";
  if (inputFd >= 0 && inputFd != outputFd) close(inputFd);
  if (outputFd >= 0) close(outputFd);
  if (ptySlave >= 0) close(ptySlave);
  if (!stderrPath.empty()) unlink(stderrPath.c_str());
}

namespace {

// Starts the program on its channel.
std::unique_ptr<Program> start(const Launch& how) {
  // Keys sent to a program that has just ended must fail the write, not end
  // the test runner (the child puts the default back before exec).
  signal(SIGPIPE, SIG_IGN);
  auto program = std::make_unique<Program>();
  program->binary = how.binary;
  program->rows = how.rows;
  program->cols = how.cols;
  if (how.render) {
    program->screen = std::make_unique<test_support::TerminalScreen>(how.rows, how.cols, how.utf8);
    Program* raw = program.get();
    program->screen->onAnswer([raw] { answerQuery(*raw); });
  }
  program->queryAnswer = how.queryAnswer;
  char stderrTemplate[] = "/tmp/vantrel-e2e-stderr-XXXXXX";
  int tmp = mkstemp(stderrTemplate);
  if (tmp >= 0) close(tmp);
  program->stderrPath = stderrTemplate;
  const Account account = accountFor(how);
  // Another account may not be able to enter the build folder: it starts a
  // copy of the program that lies where it can.
  Launch started = how;
  if (account.uid != static_cast<uid_t>(-1)) started.binary = programForOtherAccount(how.binary);

  if (how.channel == Channel::SerialPipe) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return program;
    // A few keys fit the pipe's buffer: written now, they wait for the start.
    if (!how.typedAhead.empty() &&
        write(toChild[1], how.typedAhead.data(), how.typedAhead.size()) !=
            static_cast<ssize_t>(how.typedAhead.size())) {
      for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
      return program;
    }
    pid_t pid = fork();
    if (pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[0]);
      close(toChild[1]);
      close(fromChild[0]);
      close(fromChild[1]);
      execChild(started, program->stderrPath, account);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (how.outputPipeBytes > 0) fcntl(fromChild[0], F_SETPIPE_SZ, how.outputPipeBytes);
    program->pid = pid;
    program->inputFd = toChild[1];
    program->outputFd = fromChild[0];
    return program;
  }

  if (how.channel == Channel::SerialSocket) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return program;
    pid_t pid = fork();
    if (pid == 0) {
      dup2(ends[1], 0);
      dup2(ends[1], 1);
      execChild(how, program->stderrPath, account);
    }
    close(ends[1]);
    program->pid = pid;
    program->inputFd = program->outputFd = ends[0];
    return program;
  }

  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return program;
  setWindowSize(master, how.rows, how.cols);
  tcgetattr(slave, &program->initialSettings);
  std::string slaveName = ptsname(master) ? ptsname(master) : "";
  Launch adjusted = started;
  if (how.channel == Channel::SerialDevice)
    adjusted.env.push_back(how.deviceVariable + "=" + slaveName);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setsid();
    if (how.channel == Channel::SerialDevice) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      close(null);
      close(slave);
    } else {
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      close(slave);
    }
    execChild(adjusted, program->stderrPath, account);
  }
  program->pid = pid;
  program->inputFd = master;
  program->outputFd = master;
  program->ptySlave = slave;
  return program;
}

}  // namespace

std::unique_ptr<Program> launch(const Launch& how) {
  std::unique_ptr<Program> program = start(how);
  if (how.memoryAtExit && program->pid > 0) followToExit(*program);
  return program;
}

void send(Program& program, std::string_view keys) {
  std::size_t done = 0;
  while (done < keys.size() && program.inputFd >= 0) {
    ssize_t n = write(program.inputFd, keys.data() + done, keys.size() - done);
    if (n <= 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void closeInput(Program& program) {
  if (program.inputFd < 0) return;
  if (program.inputFd == program.outputFd) {
    // A pty or a socket: closing our end is the hang-up; the pty's slave we
    // keep open for termios checks would keep the line alive otherwise.
    close(program.inputFd);
    program.inputFd = program.outputFd = -1;
    if (program.ptySlave >= 0) {
      close(program.ptySlave);
      program.ptySlave = -1;
    }
  } else {
    close(program.inputFd);
    program.inputFd = -1;
  }
}

void pump(Program& program, int milliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (millisecondsLeft(deadline) > 0) {
    if (!readSome(program, millisecondsLeft(deadline))) {
      if (program.outputFd < 0) break;
    }
  }
}

bool waitUntil(Program& program, const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (millisecondsLeft(deadline) == 0) return false;
    if (!readSome(program, std::min(50, millisecondsLeft(deadline)))) {
      reap(program, WNOHANG);
      if (program.outputFd < 0 && program.exited) return condition();
    }
  }
  return true;
}

bool waitForScreen(Program& program, std::string_view text, int timeoutMs) {
  return waitUntil(
      program, [&] { return screenText(program).find(text) != std::string::npos; }, timeoutMs);
}

bool waitForOutput(Program& program, std::string_view bytes, int timeoutMs, std::size_t from) {
  return waitUntil(
      program, [&] { return program.output.find(bytes, from) != std::string::npos; }, timeoutMs);
}

int collectExit(Program& program, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!program.exited) {
    reap(program, WNOHANG);
    if (program.exited) break;
    if (millisecondsLeft(deadline) == 0) {
      kill(program.pid, SIGKILL);
      reap(program, 0);
      return -1;
    }
    if (!readSome(program, 20) && program.outputFd < 0) usleep(5000);
  }
  // Collect whatever is still buffered on the channel.
  while (program.outputFd >= 0 && readSome(program, 0)) {
  }
  return program.exitCode;
}

int waitExit(Program& program, int timeoutMs) {
  const int code = collectExit(program, timeoutMs);
  program.exitCodeRead = true;
  if (code == -1)
    ADD_FAILURE() << program.binary << " did not end within " << timeoutMs << " ms; its screen:\n"
                  << screenText(program);
  return code;
}

int exitCodeOf(const Program& program) {
  program.exitCodeRead = true;
  return program.exited ? program.exitCode : -1;
}

std::string screenRow(Program& program, int row) {
  return program.screen ? program.screen->rowText(row) : "";
}

std::string screenRowUtf8(Program& program, int row) {
  return program.screen ? program.screen->rowTextUtf8(row) : "";
}

std::string screenText(Program& program) { return program.screen ? program.screen->text() : ""; }

char cellChar(Program& program, int column, int row) {
  return program.screen ? program.screen->cellChar(column, row) : ' ';
}

bool cellReverse(Program& program, int column, int row) {
  return program.screen && program.screen->reverse(column, row);
}

bool cellBold(Program& program, int column, int row) {
  return program.screen && program.screen->bold(column, row);
}

std::string stderrText(const Program& program) {
  std::ifstream in(program.stderrPath);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> outputLines(const Program& program) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = program.output.find("\r\n", start);
    if (end == std::string::npos) {
      if (start < program.output.size()) lines.push_back(program.output.substr(start));
      return lines;
    }
    lines.push_back(program.output.substr(start, end - start));
    start = end + 2;
  }
}

std::string doorBinary() { return VANTREL_DOOR_BIN; }
std::string localBinary() { return VANTREL_LOCAL_BIN; }

std::string sharedDir() {
  struct stat info {};
  std::string dir = VANTREL_SHARED_DIR;
  if (stat((dir + "/usenet-1993").c_str(), &info) != 0) return "";
  return dir;
}

}  // namespace e2e

namespace e2e {

Finished runToEnd(const Launch& how, const std::string& keys, bool quitSelections) {
  auto program = launch(how);
  if (!keys.empty()) send(*program, keys);
  // Every new status row is a selection screen waiting for keys (answered
  // with Q when quitSelections); the group menu offered at the end of a run
  // that found nothing new is always answered with Enter, which leaves.
  const std::string_view selection = "through this group";
  const std::string_view menu = GroupMenuStart;
  std::size_t answered = 0;
  auto nextPrompt = [&](std::size_t& at) {
    const std::size_t page =
        quitSelections ? program->output.find(selection, answered) : std::string::npos;
    const std::size_t offer = program->output.find(menu, answered);
    at = std::min(page, offer);
    return at == offer;
  };
  for (;;) {
    std::size_t at = std::string::npos;
    bool more = waitUntil(
        *program,
        [&] {
          nextPrompt(at);
          return program->exited || at != std::string::npos;
        },
        5000);
    const bool isMenu = nextPrompt(at);
    if (!more || at == std::string::npos) break;
    answered = at + 1;
    send(*program, isMenu ? "\r" : "Q");
  }
  Finished run;
  if (collectExit(*program) == -1)
    ADD_FAILURE() << how.binary << " did not end; " << screenText(*program);
  run.output = program->output;
  run.stderrText = stderrText(*program);
  run.lines = outputLines(*program);
  run.screen = screenText(*program);
  run.program = std::move(program);
  return run;
}

void leaveGroupMenu(Program& program, int timeoutMs) {
  waitUntil(
      program,
      [&] { return program.exited || program.output.find(GroupMenuStart) != std::string::npos; },
      timeoutMs);
  if (!program.exited && program.output.find(GroupMenuStart) != std::string::npos)
    send(program, "\r");
}

bool hasLine(const Finished& run, const std::string& line) {
  return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

std::string lineAfter(const Finished& run, const std::string& marker) {
  for (std::size_t i = 0; i + 1 < run.lines.size(); ++i)
    if (run.lines[i] == marker) return run.lines[i + 1];
  return "<none>";
}

}  // namespace e2e
