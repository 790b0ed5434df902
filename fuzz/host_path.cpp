// Fuzzes the path mapper: the bytes are a DOS-form path, turned into a host
// path over a scratch drive that holds names in several spellings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/paths.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silenceStandardOutput();
  const std::string drive = fuzz_support::scratchDirectory("drive_c");
  // Case variants of one name, so the lookup has choices to make.
  for (const char* name : {"news/comp/misc", "NEWS/Comp", "News", "user/sysop", "USER/Sysop/join"})
    fuzz_support::scratchDirectory(std::string("drive_c/") + name);
  fuzz_support::writeFile(drive + "/news/comp/misc/123", "Subject: x\n");
  fuzz_support::writeFile(drive + "/user/sysop/JOIN", "comp.misc 0\r\n");
  fuzz_support::writeFile(drive + "/user/sysop/Kill", "");
  setenv("VANTREL_DRIVE_C", drive.c_str(), 1);
  // A drive root given with its closing slash.
  setenv("VANTREL_DRIVE_D", (drive + "/user/").c_str(), 1);
  unsetenv("VANTREL_DRIVE_E");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dosPath(reinterpret_cast<const char*>(data), size);
  const std::string host = hostPath(dosPath);
  require(host.empty() == dosPath.empty(), "only the empty text maps to the empty path");
  require(host.find('\\') == std::string::npos, "no backslash is left");
  require(host.find("//") == std::string::npos, "runs of slashes become one");
  if (!host.empty()) require(!hostDirectoryOf(host).empty(), "every path has a directory");
  return 0;
}
