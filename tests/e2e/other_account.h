// Running a built program under another account (`nobody`, when the tests
// run as root, so that a file's permission bits can make it unreadable): that
// account may not be able to enter the checkout (a clone under root's home or
// a 0700 scratch folder), so the programs are copied into a scratch folder it
// can enter, once per test process.
#pragma once

#include <string>

namespace e2e {

/// The account programs run under when the tests run as root.
inline constexpr const char* OtherAccount = "nobody";

/// Why programs cannot run as OtherAccount here; empty when they can (or when
/// the tests do not run as root, so no other account is needed).
std::string otherAccountProblem();

/// A copy of the program that OtherAccount can start, made on first use and
/// removed when the test process ends; the program itself when no copy can be
/// made (the start then fails with the reason on standard error).
std::string programForOtherAccount(const std::string& binary);

}  // namespace e2e
