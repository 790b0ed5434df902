#include "support/scratch_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace test_support {
namespace fs = std::filesystem;

ScopedVariable::ScopedVariable(const std::string& name, const std::optional<std::string>& value)
    : name_(name) {
  if (const char* old = ::getenv(name.c_str())) saved_ = old;
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

ScopedVariable::~ScopedVariable() {
  if (saved_)
    ::setenv(name_.c_str(), saved_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScratchDir::ScratchDir(const std::string& label) {
  std::string pattern = "/tmp/vantrel-" + label + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    // Every later path would point outside the scratch directory.
    std::perror("cannot make a scratch directory under /tmp");
    std::abort();
  }
  root = pattern;
}

ScratchDir::~ScratchDir() {
  // Drives are put back in the reverse order they were mapped.
  while (!drives_.empty()) drives_.pop_back();
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

void ScratchDir::mapDrive(char letter) {
  const std::string name = std::string("VANTREL_DRIVE_") +
                           static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  drives_.push_back(std::make_unique<ScopedVariable>(name, root));
}

std::string ScratchDir::path(const std::string& relative) const {
  return relative.empty() ? root : root + "/" + relative;
}

void ScratchDir::write(const std::string& relative, const std::string& bytes) const {
  const fs::path file = path(relative);
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void ScratchDir::writeScript(const std::string& relative, const std::string& body,
                             mode_t mode) const {
  write(relative, "#!/bin/sh\n" + body);
  if (::chmod(path(relative).c_str(), mode) != 0)
    ADD_FAILURE() << "cannot set the mode of " << relative;
}

std::string ScratchDir::read(const std::string& relative) const {
  return readHostFile(path(relative));
}

bool ScratchDir::exists(const std::string& relative) const {
  return fs::exists(fs::symlink_status(path(relative)));
}

void ScratchDir::makeDir(const std::string& relative) const {
  fs::create_directories(path(relative));
}

std::vector<std::string> ScratchDir::names(const std::string& relative) const {
  const std::set<std::string> sorted = nameSet(relative);
  return std::vector<std::string>(sorted.begin(), sorted.end());
}

std::set<std::string> ScratchDir::nameSet(const std::string& relative) const {
  std::set<std::string> found;
  // A missing directory throws, which fails the test that expected one.
  for (const auto& entry : fs::directory_iterator(path(relative)))
    found.insert(entry.path().filename().string());
  return found;
}

std::string readHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeHostFile(const std::string& hostPath, const std::string& text, mode_t mode) {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << text;
  ::chmod(hostPath.c_str(), mode);
}

}  // namespace test_support
