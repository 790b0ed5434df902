// Callers who reach the door over the network, as on a real board: the
// Debian telnet client, and the wait for a door started behind a listener.
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

/// The telnet client, or empty when it is not installed.
std::string telnetClient();
/// What telnetClient's absence says when a test needs it; empty when it is there.
std::string telnetClientMissing();
/// Waits up to timeoutMs for the child to end: its exit code, -1 when it was
/// killed by a signal or had to be killed for running too long.
int waitForChild(pid_t pid, int timeoutMs);

}  // namespace e2e
