// Each folder with the names of the files whose temporaries stand there:
// "." + the name + "." + six letters or digits (text_file.h). A name is
// matched as a whole and without regard to case, as the files themselves
// are looked up.
#include "reader/leftover_files.h"

#include <regex>
#include <string>
#include <string_view>

#include "config/site_config.h"
#include "platform/text_file.h"
#include "reader/mail_spool.h"

namespace {

/// Removes the folder's old temporaries of files whose names match `names`.
int removeTemporariesOf(const std::string& dosFolder, const std::string& names) {
  const std::regex target(names, std::regex::icase | std::regex::optimize);
  return removeOldTemporaries(
      dosFolder,
      [&](std::string_view name) { return std::regex_match(name.begin(), name.end(), target); },
      LeftoverAge);
}

/// The folder part of a DOS-form path, "\" included.
std::string folderOf(const std::string& dosPath) {
  return dosPath.substr(0, dosPath.rfind('\\') + 1);
}

/// The regular expression that matches exactly this text.
std::string literally(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

}  // namespace

int removeLeftoverFiles() {
  const std::string sequence = sequenceFilePath();
  return removeTemporariesOf(siteConfig.userHomeDir, "join|kill|mailcount") +
         removeTemporariesOf(jobDirectory(), R"([0-9]{4}\.(XQT|DAT|cmd))") +
         removeTemporariesOf(folderOf(sequence),
                             literally(sequence.substr(sequence.rfind('\\') + 1))) +
         removeTemporariesOf(outboxDirectory(), R"([^\\/]{1,8}\.[0-9]+)");
}
