// Fuzzes the drop file: the bytes are a board's DOOR32.SYS or DOOR.SYS, read
// as the door reads it and parsed into the caller's line, name and time.
#include <cstdint>
#include <string>

#include "config/drop_file.h"
#include "fuzz_support.h"
#include "platform/text_file.h"

using fuzz_support::require;

namespace {

/// The scratch file the bytes are written to.
std::string dropPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silenceStandardOutput();
  dropPath = fuzz_support::scratchPath("door32.sys");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::writeFile(dropPath, std::string_view(reinterpret_cast<const char*>(data), size));
  TextReader reader;
  require(openText(reader, dropPath), "the scratch file opens");
  DropFile drop;
  std::string error;
  if (!parseDropFile(readAllTextLines(reader), drop, error)) {
    require(!error.empty(), "a refused file says why");
    return 0;
  }
  require(error.empty(), "an accepted file leaves no reason");
  require(drop.minutesLeft >= 1, "an accepted file leaves the caller time");
  const std::string name = dropFileUserName(drop);
  require(!name.empty(), "an accepted file names the caller");
  require(name.find(' ') == std::string::npos, "the user name holds no blank");
  require(drop.line != DropLine::Local || drop.handle == -1, "the console hands no descriptor");
  require(drop.port == 0 || drop.port == 1, "a DOOR.SYS port is COM1 or COM2");
  return 0;
}
