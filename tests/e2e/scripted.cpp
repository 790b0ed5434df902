// Scripted sessions and the checks shared by the load, bad-input and security
// tests.
#include "scripted.h"

#include "other_account.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

void failSession(Session& session, const std::string& why) {
  session.failed = true;
  Program& p = *session.program;
  std::ostringstream text;
  text << why << " (step " << session.next << " of " << session.steps.size();
  if (session.next < session.steps.size())
    text << ", waiting for \"" << session.steps[session.next].waitFor << "\"";
  text << ")\n--- output tail ---\n" << tail(p.output) << "\n--- stderr ---\n" << stderrText(p);
  session.failure = text.str();
  if (!p.exited && p.pid > 0) {
    kill(p.pid, SIGKILL);
    collectExit(p, 5000);
  }
}

// Takes every step whose text the output already holds.
void takeReadySteps(Session& session) {
  Program& p = *session.program;
  while (session.next < session.steps.size()) {
    const Step& step = session.steps[session.next];
    std::size_t at =
        step.waitFor.empty() ? session.from : p.output.find(step.waitFor, session.from);
    if (at == std::string::npos) return;
    session.from = at + step.waitFor.size();
    if (!step.keys.empty()) send(p, step.keys);
    ++session.next;
    session.stepStarted = Clock::now();
  }
}

bool isBlankFree(const std::string& text) {
  return !text.empty() && text.find_first_of(" \t\r\n") == std::string::npos;
}

bool isDecimal(const std::string& text) {
  std::size_t start = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (start == text.size()) return false;
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

Session startSession(const Launch& how, std::vector<Step> steps) {
  Session session;
  session.steps = std::move(steps);
  session.program = launch(how);
  session.stepStarted = Clock::now();
  takeReadySteps(session);
  return session;
}

bool advanceSession(Session& session, int waitMs, int stepTimeoutMs) {
  if (session.failed) return true;
  Program& p = *session.program;
  const bool scriptDone = session.next >= session.steps.size();
  if (scriptDone && p.exited) return true;
  // Reads until the awaited text has come (or the program ended).
  waitUntil(
      p,
      [&] {
        if (p.exited) return true;
        if (session.next >= session.steps.size()) return false;
        const std::string& text = session.steps[session.next].waitFor;
        return text.empty() || p.output.find(text, session.from) != std::string::npos;
      },
      waitMs);
  takeReadySteps(session);
  if (session.next >= session.steps.size()) {
    if (p.exited) {
      collectExit(p);  // collects what is still buffered
      return true;
    }
  } else if (p.exited) {
    collectExit(p);
    takeReadySteps(session);
    if (session.next < session.steps.size()) {
      failSession(session, "the program ended with code " + std::to_string(p.exitCode) +
                               " before its script did");
      return true;
    }
    return true;
  }
  auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - session.stepStarted);
  if (waited.count() > stepTimeoutMs) {
    failSession(session,
                session.next < session.steps.size() ? "step timed out" : "the program did not end");
    return true;
  }
  return false;
}

std::string runSession(Session& session, int stepTimeoutMs) {
  while (!advanceSession(session, 50, stepTimeoutMs)) {
  }
  return session.failure;
}

int sessionExitCode(const Session& session) { return exitCodeOf(*session.program); }

std::vector<std::string> splitLines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(lineEnd, start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + lineEnd.size();
  }
  return lines;
}

std::vector<std::string> crlfLines(const std::string& text) { return splitLines(text, "\r\n"); }

int occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

std::string joinFileProblem(const std::string& text) {
  if (!text.empty() && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") != 0)
    return "the last line has no line end";
  for (const std::string& line : crlfLines(text)) {
    std::size_t space = line.find(' ');
    if (space == std::string::npos || !isBlankFree(line.substr(0, space)) ||
        !isDecimal(line.substr(space + 1)))
      return "bad join line \"" + line + "\"";
  }
  return "";
}

std::string killFileProblem(const std::string& text, const std::vector<std::string>& otherLines) {
  if (!text.empty() && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") != 0)
    return "the last line has no line end";
  for (const std::string& line : crlfLines(text)) {
    bool known = false;
    for (const char* field : {"Subject: ", "From: ", "Newsgroups: "})
      known = known || line.rfind(field, 0) == 0;
    for (const std::string& other : otherLines) known = known || line == other;
    if (!known) return "bad kill line \"" + line + "\"";
  }
  return "";
}

bool sanitizerBuild() { return doorBinary().find("build-asan") != std::string::npos; }

long peakMemoryKb(const Program& program) { return program.usage.ru_maxrss; }

long memoryLimitKb() { return sanitizerBuild() ? 1024 * 1024 : 64 * 1024; }

void writeScript(const Site& site, const std::string& relative, const std::string& body) {
  site.write(relative, "#!/bin/sh\n" + body);
  chmod(site.path(relative).c_str(), 0755);
}

bool runningAsRoot() { return geteuid() == 0; }

void giveSiteToRunner(const Site& site) {
  if (!runningAsRoot()) return;
  const passwd* account = getpwnam(OtherAccount);
  if (account == nullptr) return;
  namespace fs = std::filesystem;
  auto own = [&](const fs::path& path) {
    if (lchown(path.c_str(), account->pw_uid, account->pw_gid) != 0) {
    }
  };
  own(site.root);
  for (const auto& entry : fs::recursive_directory_iterator(site.root)) own(entry.path());
}

std::string tail(const std::string& text, std::size_t bytes) {
  return text.size() <= bytes ? text : text.substr(text.size() - bytes);
}

}  // namespace e2e
