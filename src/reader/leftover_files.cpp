// Each folder with the names of the files whose temporaries stand there:
// "." + the name + "." + six letters or digits (text_file.h). A name is
// matched as a whole and without regard to case, as the files themselves
// are looked up. A folder nearly always holds no temporary at all, and
// building a case-blind regular expression costs a start more than reading
// the first screen's heads does, so each is built only when a name of the
// temporaries' form is there to be matched.
#include "reader/leftover_files.h"

#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "config/site_config.h"
#include "platform/text_file.h"
#include "reader/mail_spool.h"

namespace {

/// Removes the folder's old temporaries of files whose names match `names`.
int removeTemporariesOf(const std::string& dosFolder, const std::string& names) {
  std::optional<std::regex> target;
  const auto isTarget = [&](std::string_view name) {
    if (!target) target.emplace(names, std::regex::icase | std::regex::optimize);
    return std::regex_match(name.begin(), name.end(), *target);
  };
  return removeOldTemporaries(dosFolder, isTarget, LeftoverAge);
}

/// The folder part of a DOS-form path, "\" included.
std::string folderOf(const std::string& dosPath) {
  return dosPath.substr(0, dosPath.rfind('\\') + 1);
}

/// The regular expression that matches exactly this text.
std::string literally(std::string_view text) {
  constexpr std::string_view Special = R"(.^$|()[]{}*+?\)";
  std::string pattern;
  for (char c : text) {
    if (Special.find(c) != std::string_view::npos) pattern.push_back('\\');
    pattern.push_back(c);
  }
  return pattern;
}

}  // namespace

int removeLeftoverFiles() {
  const std::string sequence = sequenceFilePath();
  return removeTemporariesOf(siteConfig.userHomeDir, "join|kill|mailcount") +
         removeTemporariesOf(jobDirectory(), R"([0-9]{4}\.(XQT|DAT|cmd))") +
         removeTemporariesOf(
             folderOf(sequence),
             literally(std::string_view(sequence).substr(sequence.rfind('\\') + 1))) +
         removeTemporariesOf(outboxDirectory(), R"([^\\/]{1,8}\.[0-9]+)");
}
