// The password file (waffleDir + "\admin\password") is a file of fixed
// 256-byte records: a header record, then one record per user. A record's
// fields are separated by bare line feeds (a CR or NUL byte belongs to its
// field); field 0 is the user name and field 5 the full name.
#include "config/password_file.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/short_string.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "platform/text_file.h"

namespace {

/// Bytes of one password record.
constexpr std::size_t PasswordRecordBytes = 256;
/// The most of the password file that is read: far more records than a
/// Waffle installation keeps (its user numbers are 16-bit).
constexpr std::size_t PasswordFileLimit = PasswordRecordBytes * 65536;

}  // namespace

std::string passwordField(const std::string& record, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t feed = record.find('\n', start);
    if (feed == std::string::npos) return std::string();
    start = feed + 1;
  }
  const std::size_t end = record.find('\n', start);
  return cutText(
      std::string_view(record).substr(start, end == std::string::npos ? end : end - start));
}

std::string findFullName(const std::string& waffleDir, const std::string& userName) {
  const std::string path = waffleDir + "\\admin\\password";
  std::string bytes;
  if (!readFileBytes(path, bytes, PasswordFileLimit)) ioFailure(errno, "opening", path);
  // Records are taken one at a time, as the file is read record by record: a
  // short record is the read error where it stands, after the records
  // before it have been searched.
  std::string fullName;
  std::size_t offset = 0;
  bool header = true;
  while (fullName.empty() && (header || offset < bytes.size())) {
    if (bytes.size() - offset < PasswordRecordBytes) ioFailure(ErrnoShortRecord, "reading", path);
    const std::string record = bytes.substr(offset, PasswordRecordBytes);
    offset += PasswordRecordBytes;
    if (header) {
      header = false;
      continue;
    }
    if (passwordField(record, 0) == userName) fullName = passwordField(record, 5);
  }
  return fullName;
}
