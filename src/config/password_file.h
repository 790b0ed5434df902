// The Waffle password file: fixed 256-byte records, a header record and one
// per user, whose fields are split at bare line feeds; the caller's full name
// is found there.
#pragma once

#include <string>

/// Field n of a 256-byte password record (fields split by bare line feeds).
std::string passwordField(const std::string& record, int n);
/// The full name of the user from the password file in waffleDir\admin, or
/// empty. A file that cannot be read or a short record takes the error report.
std::string findFullName(const std::string& waffleDir, const std::string& userName);
