// What tests take from outside the repository: the 1993 article corpus
// beside the checkout, and the packages the test scripts install
// (libfaketime, rnano, telnet, Taylor UUCP, postfix, python3, INN). A test
// without one skips with the reason on a developer's clone, and fails where
// VANTREL_REQUIRE_TEST_INPUTS is 1 (scripts/test sets it when CI=true), so
// that CI never passes with a test left out. A test that cannot run for
// another reason (an account that may not run a tool) skips either way.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

/// True when a missing input fails the test instead of skipping it.
inline bool testInputsRequired() {
  const char* value = std::getenv("VANTREL_REQUIRE_TEST_INPUTS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

/// Why the corpus cannot be used: empty when `dir` (a folder of groups
/// such as sci.space) is there.
inline std::string corpusAbsence(const std::string& dir) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return "";
  return "the 1993 article corpus is not at " + dir;
}

}  // namespace test_support

/// Ends the test for want of an input (a reason text): a skip, or a failure
/// where inputs are required.
#define VANTREL_MISSING_TEST_INPUT(reason)                                           \
  do {                                                                               \
    if (::test_support::testInputsRequired()) {                                      \
      FAIL() << (reason) << " (inputs are required: VANTREL_REQUIRE_TEST_INPUTS=1)"; \
    } else {                                                                         \
      GTEST_SKIP() << (reason);                                                      \
    }                                                                                \
  } while (0)

/// Ends the test when the corpus folder `dir` is missing.
#define VANTREL_NEEDS_CORPUS(dir)                                              \
  do {                                                                         \
    if (const std::string vantrelAbsence = ::test_support::corpusAbsence(dir); \
        !vantrelAbsence.empty())                                               \
      VANTREL_MISSING_TEST_INPUT(vantrelAbsence);                              \
  } while (0)

/// Ends the test when `absence` (why a package the test scripts install
/// cannot be used) is not empty.
#define VANTREL_NEEDS_TOOL(absence)                                            \
  do {                                                                         \
    if (const std::string vantrelAbsence = (absence); !vantrelAbsence.empty()) \
      VANTREL_MISSING_TEST_INPUT(vantrelAbsence);                              \
  } while (0)
