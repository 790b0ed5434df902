// The program's exit codes by name. An input/output failure exits with the
// errno of the failed call instead.
#pragma once

inline constexpr int ExitOk = 0;
/// A start-up check failed (usage, port, configuration, "not joined to").
inline constexpr int ExitFailure = 1;
/// The caller hung up or the line died: 128 + SIGHUP, whatever the cause.
inline constexpr int ExitHangUp = 129;
/// A short record or a value that is not a number where input/output
/// failure is the rule.
inline constexpr int ErrnoShortRecord = 5;  // EIO
/// The news server could not be reached, refused the login or dropped the
/// connection: the input/output error code.
inline constexpr int ExitNewsServerFailed = 5;  // EIO
