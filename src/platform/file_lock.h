// Lock files beside the files they guard: the file's name with ".lck"
// added, held with an fcntl write lock and never deleted.
#pragma once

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
/// Waits for the lock; an error creating the lock file takes the report.
void lockFile(FileLock& lock, const std::string& dosPathOfFile);
/// Takes the lock if no one holds it: false when another process does. The
/// lock file is never opened through a symbolic link (a link there is an
/// error report), since it may stand in a folder others can write to.
bool tryLockFile(FileLock& lock, const std::string& dosPathOfFile);
/// Releases the lock (closing the lock file); safe to repeat.
void unlockFile(FileLock& lock);
