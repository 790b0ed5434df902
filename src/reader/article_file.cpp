// Articles are news, not the program's own files: a Ctrl-Z in one is a byte
// of its text, and lines of any length are copied whole.
#include "reader/article_file.h"

#include <cerrno>
#include <vector>

#include "base/build_profile.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/paths.h"
#include "reader/article_text.h"
#include "terminal/terminal.h"

namespace {

/// What a name that may not be used gives.
constexpr const char* RefusedNotice = "that name cannot be used - nothing written";

/// Files of the program's own in a user's home directory, which a caller who
/// is not trusted may not overwrite or extend with an article.
constexpr const char* OwnFileNames[] = {"join",      "kill",          "join.bak",  "kill.bak",
                                        "join.lck",  "kill.lck",      "mailsig",   "forward",
                                        "mailcount", "mailcount.lck", "postcount", "postcount.lck"};

/// The parts of a DOS path text between its "\" separators.
std::vector<std::string> pathParts(const std::string& path) {
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool isOwnFileName(const std::string& name) {
  std::string lower = lowerCase(name);
  for (const char* own : OwnFileNames) {
    if (lower == own) return true;
  }
  return false;
}

/// Copies the stored article's next line, whole, to the writer.
void copyArticleLine(ArticleText& stored, TextWriter& writer) {
  std::string piece;
  for (bool ended = false; !ended;) {
    ended = readArticlePiece(stored, piece);
    writeText(writer, piece);
  }
  writeTextLine(writer, "");
}

}  // namespace

NamedFile askFileName(std::string& target) {
  termGotoXY(1, termLayout().promptRow);
  termClearEol();
  termWrite("file name: ");
  std::string typed = slashesToBackslashes(termReadLine());
  if (typed.empty()) return NamedFile::NotNamed;
  bool allowed = true;
  if (sessionOptions.trusted)
    target = typed;
  else
    allowed = confinedWriteName(typed, siteConfig.userHomeDir, target);
  if (allowed) return NamedFile::Named;
  termHoldNotice(RefusedNotice);
  return NamedFile::Refused;
}

NamedFile openNamedFile(TextWriter& writer, const std::string& target) {
  // Neither kind of user writes through a symbolic link at the name, nor a
  // caller who is not trusted through one at a folder of the home on the
  // way: such a link could lead the copy anywhere.
  auto open = [&](CreateMode mode) {
    return sessionOptions.trusted
               ? openTextWriter(writer, target, LineEnd::CrLf, mode)
               : openTextWriterBeneath(writer, siteConfig.userHomeDir, target, LineEnd::CrLf, mode);
  };
  if (open(CreateMode::Append) || (errno == ENOENT && open(CreateMode::Exclusive)))
    return NamedFile::Open;
  termHoldNotice(RefusedNotice);
  return NamedFile::Refused;
}

bool storedArticleReadable(const std::string& articlePath) {
  ArticleText stored;
  return openArticleText(stored, articlePath);
}

bool appendStoredArticle(TextWriter& writer, const std::string& articlePath) {
  int32_t lineCount = 0;
  ArticleText stored;
  if (!openArticleText(stored, articlePath)) return false;
  for (; !atEndOfArticle(stored); ++lineCount) readArticleLine(stored);
  closeArticleText(stored);
  if (!openArticleText(stored, articlePath)) return false;
  for (int32_t line = 0; line < lineCount && !atEndOfArticle(stored); ++line)
    copyArticleLine(stored, writer);
  closeArticleText(stored);
  return true;
}

bool confinedWriteName(const std::string& typedName, const std::string& homeDir,
                       std::string& dosPath) {
  std::string name = slashesToBackslashes(typedName);
  if (name.empty() || name.find(':') != std::string::npos || name[0] == '\\') return false;
  std::vector<std::string> kept;
  for (const std::string& part : pathParts(name)) {
    if (part == "..") return false;
    if (part.empty() || part == ".") continue;
    kept.push_back(part);
  }
  // "." alone names the home directory itself; a single part may not be one
  // of the files the program keeps there.
  if (kept.empty()) return false;
  if (kept.size() == 1 && isOwnFileName(kept[0])) return false;
  dosPath = homeDir;
  for (const std::string& part : kept) dosPath += "\\" + part;
  // A path longer than a text holds would be cut to another name, perhaps
  // one of the files above ("joinx" under a long home directory becoming
  // "join"): such a name is refused, not shortened.
  return dosPath.size() <= 255;
}
