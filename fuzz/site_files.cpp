// Fuzzes the Waffle site files: the bytes are the static file, looked up for
// the keys the program asks for, and (padded to whole 256-byte records) the
// password file, split into fields and searched for the user's full name.
#include <cstdint>
#include <string>

#include "base/short_string.h"
#include "config/command_line.h"
#include "config/password_file.h"
#include "config/site_config.h"
#include "fuzz_support.h"

namespace {

using fuzz_support::require;

constexpr std::size_t RecordBytes = 256;

constexpr const char* StaticKeys[] = {"spool",  "temporary", "user", "waffle",
                                      "forums", "uucpname",  "node", "smarthost",
                                      "organ",  "timezone",  ""};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silenceStandardOutput();
  fuzz_support::useStandardChannel();
  siteConfig.staticPath = fuzz_support::scratchPath("waffle/system/static");
  siteConfig.waffleDir = fuzz_support::scratchDirectory("waffle");
  fuzz_support::scratchDirectory("waffle/admin");
  sessionOptions.userName = "sysop";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  fuzz_support::writeFile(siteConfig.staticPath, bytes);
  for (const char* key : StaticKeys) {
    std::string value = staticValue(key);
    require(value.size() <= MaxText, "static value cut to 255");
    require(value.empty() || (!isBlank(value.front()) && !isBlank(value.back())),
            "static value trimmed");
    require(value.find_first_of("\r\n") == std::string::npos, "static value holds no line end");
  }

  // Whole records only: a short last record is a read error, on purpose.
  std::string records = bytes;
  const std::size_t wanted = records.empty()
                                 ? RecordBytes
                                 : (records.size() + RecordBytes - 1) / RecordBytes * RecordBytes;
  records.resize(wanted, '\0');
  for (std::size_t offset = 0; offset < records.size(); offset += RecordBytes) {
    const std::string record = records.substr(offset, RecordBytes);
    for (int n = 0; n < 8; ++n) {
      std::string field = passwordField(record, n);
      require(field.size() <= MaxText, "password field cut to 255");
      require(field.find('\n') == std::string::npos, "password field holds no line feed");
    }
  }
  fuzz_support::writeFile(siteConfig.waffleDir + "/admin/password", records);
  std::string fullName = findFullName(siteConfig.waffleDir, sessionOptions.userName);
  require(fullName.size() <= MaxText, "full name cut to 255");
  return 0;
}
