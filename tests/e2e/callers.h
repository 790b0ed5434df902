// Callers who reach the door over the network, as on a real board: the
// Debian telnet client, the wait for a door started behind a listener, and
// the servers in front of it (a socket activator, an sshd), started and
// stopped by the test on loopback.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"

namespace e2e {

/// The telnet client, or empty when it is not installed.
std::string telnetClient();
/// What telnetClient's absence says when a test needs it; empty when it is there.
std::string telnetClientMissing();
/// The telnet client on a 24-row pseudo-terminal, connected to the loopback port.
std::unique_ptr<Program> launchTelnetClient(int port);
/// Waits up to timeoutMs for the child to end: its exit code, -1 when it was
/// killed by a signal or had to be killed for running too long.
int waitForChild(pid_t pid, int timeoutMs);

/// A door behind a listener, as a board or inetd starts one: a child that
/// waits up to a minute for one connection (exit 90 when none comes), lets
/// `prepare` give it its descriptors and files for that connection, with
/// standard error going to stderrPath, and runs argv (argv[0] a path) in
/// the folder dir with exactly the environment env.
pid_t startDoorBehind(int listener, const std::function<void(int connection)>& prepare,
                      const std::string& stderrPath, const std::string& dir,
                      const std::vector<std::string>& argv, const std::vector<std::string>& env);

/// A loopback port no socket listens on now.
int freeLoopbackPort();
/// Waits until something accepts connections on the loopback port; false on timeout.
bool waitForListener(int port, int timeoutMs);
/// Starts a server in the background: argv (argv[0] a path), exactly the
/// environment given, standard input /dev/null, standard output and error
/// appended to logPath.
pid_t startServer(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& logPath);
/// Ends a server started so: SIGTERM, then SIGKILL after a second.
void stopServer(pid_t pid);

}  // namespace e2e
