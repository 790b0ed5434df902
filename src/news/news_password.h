// The news server's password, read from the sysop's password file.
#pragma once

#include <string>

/// The first line of a password file, which must be a regular file that
/// neither its group nor others may read. False, with `problem`, otherwise.
bool readNewsPassword(const std::string& hostPath, std::string& password, std::string& problem);
