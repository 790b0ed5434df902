// Lock files beside the files they guard: the file's name with ".lck"
// added, held with an fcntl write lock and never deleted.
#pragma once

#include <cstdint>
#include <string>

/// An exclusive fcntl lock on the file dosPath + ".lck" beside a file,
/// held until unlockFile or destruction. The lock file is never deleted.
struct FileLock {
  int fd = -1;
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
};
/// What asking for a lock came to.
enum class LockOutcome : uint8_t {
  Held,     ///< the lock is this process's until unlockFile
  Busy,     ///< another process holds it (tryLockFile only)
  Refused,  ///< the lock file is a symbolic link or no plain file: nothing was opened through it
};
/// The lock file of a file: its DOS-form path with ".lck" added.
std::string lockFilePath(const std::string& dosPathOfFile);
/// Waits for the lock. The lock file is created when missing and never
/// opened through a symbolic link, since it may stand where a caller can put
/// one: Refused then, and for anything else that is not a plain file. Any
/// other error creating or locking it takes the report.
LockOutcome lockFile(FileLock& lock, const std::string& dosPathOfFile);
/// Takes the lock if no one holds it (Busy when another process does), the
/// lock file opened as lockFile opens it.
LockOutcome tryLockFile(FileLock& lock, const std::string& dosPathOfFile);
/// Releases the lock (closing the lock file); safe to repeat.
void unlockFile(FileLock& lock);
