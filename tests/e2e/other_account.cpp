// Copies of the built programs that another account can start.
#include "other_account.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace e2e {
namespace {

namespace fs = std::filesystem;

/// The scratch folder of this process's copies and the copies made so far.
struct Copies {
  std::string folder;                            ///< empty until the first copy
  std::map<std::string, std::string> byProgram;  ///< built program -> its copy
  std::string problem;                           ///< why no folder could be made
};

Copies& copies() {
  static Copies state;
  return state;
}

void removeCopies() {
  std::error_code ignored;
  if (!copies().folder.empty()) fs::remove_all(copies().folder, ignored);
}

/// The folder for the copies: under /tmp (or TMPDIR), 0755, so that any
/// account can enter it and run what is in it.
bool makeFolder() {
  Copies& state = copies();
  if (!state.folder.empty()) return true;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vantrel-e2e-programs-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    state.problem =
        "cannot make a folder for the programs (" + pattern + "): " + std::strerror(errno);
    return false;
  }
  chmod(pattern.c_str(), 0755);
  state.folder = pattern;
  std::atexit(removeCopies);
  return true;
}

/// Empty when the account can run the file; else what stops it.
std::string accountCanRun(const passwd& account, const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(account.pw_gid) != 0 || setuid(account.pw_uid) != 0)
      _exit(100);
    _exit(access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return "cannot start a test process";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 100) return "cannot switch to that account";
  return "it cannot run " + path + " (a folder above it is closed to it, or it is mounted noexec)";
}

}  // namespace

std::string programForOtherAccount(const std::string& binary) {
  if (geteuid() != 0) return binary;
  Copies& state = copies();
  const auto known = state.byProgram.find(binary);
  if (known != state.byProgram.end()) return known->second;
  if (!makeFolder()) return binary;
  const std::string copy = state.folder + "/" + fs::path(binary).filename().string();
  std::error_code error;
  fs::copy_file(binary, copy, fs::copy_options::overwrite_existing, error);
  if (error) return binary;
  chmod(copy.c_str(), 0755);
  state.byProgram[binary] = copy;
  return copy;
}

std::string otherAccountProblem() {
  if (geteuid() != 0) return "";
  const passwd* account = getpwnam(OtherAccount);
  if (account == nullptr)
    return std::string("the tests run as root and need the account ") + OtherAccount +
           " to make files unreadable, and there is none";
  const std::string copy = programForOtherAccount(VANTREL_DOOR_BIN);
  if (!copies().problem.empty()) return copies().problem;
  const std::string problem = accountCanRun(*account, copy);
  return problem.empty()
             ? ""
             : std::string("the account ") + OtherAccount + " cannot be used: " + problem;
}

}  // namespace e2e
