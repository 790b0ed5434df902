// Scratch directories for unit tests: a fresh directory under /tmp, removed
// with everything in it at the end, that can stand in for a DOS drive, and
// environment settings that are put back as they were when a test ends.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace test_support {

/// An environment variable set (or unset) for a scope; the old value comes back at the end.
class ScopedVariable {
 public:
  /// Sets name to value; a missing value unsets it.
  ScopedVariable(const std::string& name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

/// A directory under /tmp ("/tmp/vantrel-<label>-XXXXXX"), removed with its contents at the end.
/// Paths given to the helpers are relative to the root; their parents are created as needed.
class ScratchDir {
 public:
  /// Makes the directory; aborts the runner when /tmp cannot hold one.
  explicit ScratchDir(const std::string& label = "test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// The directory stands for drive letter (VANTREL_DRIVE_<LETTER>) until the end.
  void mapDrive(char letter = 'c');

  /// Host path of a path relative to the root.
  std::string path(const std::string& relative) const;
  /// Writes the bytes to a file, replacing it.
  void write(const std::string& relative, const std::string& bytes) const;
  /// Writes a shell script ("#!/bin/sh" and the body) with the given mode.
  void writeScript(const std::string& relative, const std::string& body, mode_t mode = 0755) const;
  /// The file's bytes; empty when it is missing.
  std::string read(const std::string& relative) const;
  /// True when the path names anything, a dangling link included.
  bool exists(const std::string& relative) const;
  void makeDir(const std::string& relative) const;
  /// The names in a directory ("" is the root), sorted; a missing directory fails the test.
  std::vector<std::string> names(const std::string& relative = "") const;
  /// The same names as a set.
  std::set<std::string> nameSet(const std::string& relative = "") const;

  std::string root;  ///< host path of the directory

 private:
  std::vector<std::unique_ptr<ScopedVariable>> drives_;
};

/// The bytes of a host file; empty when it is missing.
std::string readHostFile(const std::string& hostPath);
/// Writes a host file whole with the given mode, making its folders first.
void writeHostFile(const std::string& hostPath, const std::string& text, mode_t mode = 0644);

}  // namespace test_support
