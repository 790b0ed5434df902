// Starting a vantrel profile on a scratch site as a caller does and reaching
// its screens, and the checks of the terminal it leaves that several
// end-to-end tests make.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "site.h"

namespace e2e {

/// Alice's session on the site: the door program on a 24-row serial line (a
/// pseudo-terminal) or the local program on a 25-row console, "-u alice" and
/// the extra words, the site's environment, the site as working directory.
Launch profileLaunch(const Site& site, bool door, const std::vector<std::string>& extraArgs = {});
/// A program on pipes (a door's socket) with these words and environment.
Launch pipeLaunch(const std::string& binary, const std::vector<std::string>& args,
                  const std::vector<std::string>& env);
/// Alice's door session on pipes with the site's bin/edit.sh as editor
/// ("-u alice -e ..." and the extra words), the site's environment and the
/// extra entries, the site as working directory.
Launch editorDoorLaunch(const Site& site, const std::vector<std::string>& extraArgs = {},
                        const std::vector<std::string>& extraEnv = {});

/// Starts alice's session and waits for the first selection page; a page that
/// does not come fails the test.
std::unique_ptr<Program> startAtSelection(const Site& site, bool door,
                                          const std::vector<std::string>& extraArgs = {});
/// Starts alice's session, selects every article of the first page and starts
/// reading.
std::unique_ptr<Program> startReading(const Site& site, bool door,
                                      const std::vector<std::string>& extraArgs = {});

/// Sends the keys and waits for the output that follows them to hold text.
bool sendAndWaitFor(Program& program, std::string_view keys, std::string_view text);

/// The settings of a program's pseudo-terminal now.
termios ptySettings(const Program& program);
/// True when two terminal settings are the same in every mode and control character.
bool sameSettings(const termios& a, const termios& b);

}  // namespace e2e
