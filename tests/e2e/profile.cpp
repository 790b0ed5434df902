#include "profile.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace e2e {

Launch profileLaunch(const Site& site, bool door, const std::vector<std::string>& extraArgs) {
  Launch how;
  how.binary = door ? doorBinary() : localBinary();
  how.args = {"-u", "alice"};
  how.args.insert(how.args.end(), extraArgs.begin(), extraArgs.end());
  how.env = site.env();
  how.channel = door ? Channel::SerialPty : Channel::Console;
  how.rows = door ? 24 : 25;
  how.cwd = site.root;
  return how;
}

Launch pipeLaunch(const std::string& binary, const std::vector<std::string>& args,
                  const std::vector<std::string>& env) {
  Launch how;
  how.binary = binary;
  how.args = args;
  how.env = env;
  how.channel = Channel::SerialPipe;
  return how;
}

Launch editorDoorLaunch(const Site& site, const std::vector<std::string>& extraArgs,
                        const std::vector<std::string>& extraEnv) {
  Launch how;
  how.binary = doorBinary();
  how.args = {"-u", "alice", "-e", site.path("bin/edit.sh")};
  how.args.insert(how.args.end(), extraArgs.begin(), extraArgs.end());
  how.env = site.env(extraEnv);
  how.channel = Channel::SerialPipe;
  how.cwd = site.root;
  return how;
}

std::unique_ptr<Program> startAtSelection(const Site& site, bool door,
                                          const std::vector<std::string>& extraArgs) {
  auto program = launch(profileLaunch(site, door, extraArgs));
  EXPECT_TRUE(waitForScreen(*program, "more on later screen(s)")) << program->output;
  return program;
}

std::unique_ptr<Program> startReading(const Site& site, bool door,
                                      const std::vector<std::string>& extraArgs) {
  auto program = startAtSelection(site, door, extraArgs);
  send(*program, "@ ");
  return program;
}

bool sendAndWaitFor(Program& program, std::string_view keys, std::string_view text) {
  std::size_t from = program.output.size();
  send(program, keys);
  return waitForOutput(program, text, 10000, from);
}

termios ptySettings(const Program& program) {
  termios settings{};
  tcgetattr(program.ptySlave, &settings);
  return settings;
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace e2e
