// Keeps the sysop's guide (docs/sysop-guide.md) and the manual page (man/vantrel.1) in
// step with the code: every environment variable the sources look up, every
// option, every named exit code and the form of the input/output error report
// must be in both, as must the Waffle files the program reads and writes; a
// text the manual page quotes as the program's output must be one of the
// program's own texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path SourceDir = VANTREL_SOURCE_DIR;

std::string readWhole(const fs::path& path) { return test_support::readHostFile(path.string()); }

// The program's own sources, test files and their helpers left out.
std::vector<fs::path> programSources() {
  std::vector<fs::path> files;
  for (const auto& dir : fs::directory_iterator(SourceDir / "src")) {
    if (!dir.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(dir.path())) {
      const std::string name = file.path().filename().string();
      const std::string ext = file.path().extension().string();
      if ((ext == ".cpp" || ext == ".h") && name.find("test") == std::string::npos)
        files.push_back(file.path());
    }
  }
  return files;
}

std::set<std::string> matchesOf(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it)
    found.insert((*it)[1].str());
  return found;
}

// The words of a request line; double quotes group words with blanks.
std::vector<std::string> requestArguments(const std::string& rest) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, started = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
      started = true;
    } else if (c == ' ' && !quoted) {
      if (started) words.push_back(word);
      word.clear();
      started = false;
    } else {
      word += c;
      started = true;
    }
  }
  if (started) words.push_back(word);
  return words;
}

// The escapes the manual page uses, as the characters they stand for.
std::string unescapeRoff(const std::string& text) {
  static const std::vector<std::pair<std::string, std::string>> escapes = {
      {"\\(lq", "\""}, {"\\(rq", "\""}, {"\\(mu", "x"}, {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""},
      {"\\fP", ""},    {"\\-", "-"},    {"\\e", "\\"},  {"\\%", ""},  {"\\&", ""}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [escape, meaning] : escapes) {
      if (text.compare(i, escape.size(), escape) == 0) {
        out += meaning;
        i += escape.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The manual page as a reader sees its words: font requests keep their text
// (the alternating ones, such as .IB, join their words without a blank, as
// they render), section headings become "== NAME" lines, other requests
// become line breaks.
std::string manText(const std::string& roff) {
  std::istringstream in(roff);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '.') {
      out += unescapeRoff(line) + "\n";
      continue;
    }
    const std::size_t blank = line.find(' ');
    const std::string request =
        line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
    const std::vector<std::string> words =
        requestArguments(blank == std::string::npos ? "" : line.substr(blank + 1));
    const auto isFont = [](char c) { return c == 'B' || c == 'I' || c == 'R'; };
    const bool alternating = request.size() == 2 && isFont(request[0]) && isFont(request[1]);
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
      text += (i > 0 && !alternating ? " " : "") + words[i];
    if (request == "SH" || request == "SS")
      out += "\n== " + unescapeRoff(text) + "\n";
    else if (request == "B" || request == "I" || alternating)
      out += unescapeRoff(text) + "\n";
    else
      out += "\n";
  }
  return out;
}

// The text from a heading line to the next heading of the same kind.
std::string section(const std::string& text, const std::string& heading,
                    const std::string& nextHeading) {
  const std::size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find("\n" + nextHeading, start + heading.size() + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// True when name stands in the text on its own: not inside a longer word
// (so "TZ" is not found in "TZONE", "-u" not in "--user", "join" not in
// "join.bak"). A name that ends in "_" is a prefix ("VANTREL_DRIVE_").
bool mentions(const std::string& text, const std::string& name) {
  const bool checkLeft = isNameChar(name.front()) || name.front() == '-';
  const bool checkRight = isNameChar(name.back()) && name.back() != '_';
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    if (checkLeft && at > 0 && (isNameChar(text[at - 1]) || text[at - 1] == '-')) continue;
    const std::size_t after = at + name.size();
    if (checkRight && after < text.size()) {
      const char next = text[after];
      if (isNameChar(next) || next == '-') continue;
      if (next == '.' && after + 1 < text.size() && isNameChar(text[after + 1])) continue;
    }
    return true;
  }
  return false;
}

std::string collapseBlanks(const std::string& text) {
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

struct Docs {
  std::string guide;  ///< docs/sysop-guide.md
  std::string man;
};

Docs loadDocs() {
  Docs docs;
  docs.guide = "\n" + readWhole(SourceDir / "docs" / "sysop-guide.md");
  docs.man = manText(readWhole(SourceDir / "man" / "vantrel.1"));
  return docs;
}

// Expects every name in the given section of both documents.
void expectInBoth(const Docs& docs, const std::set<std::string>& names,
                  const std::string& guideHeading, const std::string& manHeading) {
  const std::string guidePart = section(docs.guide, "## " + guideHeading, "## ");
  const std::string manPart = section(docs.man, "== " + manHeading, "== ");
  ASSERT_FALSE(guidePart.empty()) << "docs/sysop-guide.md has no section \"## " << guideHeading
                                  << "\"";
  ASSERT_FALSE(manPart.empty()) << "man/vantrel.1 has no section " << manHeading;
  for (const std::string& name : names) {
    EXPECT_TRUE(mentions(guidePart, name))
        << name << " is missing from docs/sysop-guide.md, " << guideHeading;
    EXPECT_TRUE(mentions(manPart, name))
        << name << " is missing from man/vantrel.1, " << manHeading;
  }
}

}  // namespace

TEST(Docs, NameEveryVariableOptionAndExitCodeOfTheCode) {
  const Docs docs = loadDocs();

  // Variables looked up by a literal name, and the VANTREL_ names built from
  // a literal prefix (the drive variables).
  const std::regex lookUp(R"re(get[eE]nv\(\s*"([A-Za-z_][A-Za-z0-9_]*)")re");
  const std::regex ownName(R"re("(VANTREL_[A-Z0-9_]+)")re");
  std::set<std::string> variables;
  for (const fs::path& file : programSources()) {
    const std::string code = readWhole(file);
    for (const std::string& name : matchesOf(code, lookUp)) variables.insert(name);
    for (const std::string& name : matchesOf(code, ownName)) variables.insert(name);
  }
  for (const char* known : {"WAFFLE", "TZ", "VANTREL_COM1", "VANTREL_DRIVE_"})
    ASSERT_EQ(variables.count(known), 1u) << "the source scan no longer finds " << known;
  expectInBoth(docs, variables, "Environment", "ENVIRONMENT");

  const std::string commandLine = readWhole(SourceDir / "src" / "config" / "command_line.cpp");
  std::set<std::string> options;
  const std::regex optionPattern(R"re(\{"(-[a-z])",\s*"(--[a-z]+)",\s*Option::)re");
  for (auto it = std::sregex_iterator(commandLine.begin(), commandLine.end(), optionPattern);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[1].str());
    options.insert((*it)[2].str());
  }
  ASSERT_EQ(options.size(), 18u) << "the option table of command_line.cpp was not found";
  expectInBoth(docs, options, "Running it as a door", "OPTIONS");

  const std::string exitCodes = readWhole(SourceDir / "src" / "platform" / "exit_codes.h");
  std::set<std::string> codes;
  const std::regex codePattern(R"(constexpr\s+int\s+(\w+)\s*=\s*(\d+)\s*;)");
  for (auto it = std::sregex_iterator(exitCodes.begin(), exitCodes.end(), codePattern);
       it != std::sregex_iterator(); ++it) {
    codes.insert((*it)[1].str());
    codes.insert((*it)[2].str());
  }
  ASSERT_EQ(codes.count("ExitHangUp"), 1u) << "the exit codes of exit_codes.h were not found";
  expectInBoth(docs, codes, "Exit codes", "EXIT STATUS");

  // The error report: its fixed pieces, in order, with something between.
  const std::string fatal = readWhole(SourceDir / "src" / "platform" / "fatal.cpp");
  std::smatch report;
  ASSERT_TRUE(std::regex_search(fatal, report, std::regex(R"re(\{("input/output[^;]*)\}\);)re")))
      << "the error report of fatal.cpp was not found";
  const std::string reportExpression = report[1].str();
  std::string pattern;
  const std::regex literal(R"re("([^"]*)")re");
  for (auto it = std::sregex_iterator(reportExpression.begin(), reportExpression.end(), literal);
       it != std::sregex_iterator(); ++it) {
    if (!pattern.empty()) pattern += ".{1,80}?";
    pattern += std::regex_replace((*it)[1].str(), std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
  }
  const std::regex reportForm(pattern);
  EXPECT_TRUE(
      std::regex_search(collapseBlanks(section(docs.guide, "## Exit codes", "## ")), reportForm))
      << "docs/sysop-guide.md, Exit codes, does not show the report form " << pattern;
  EXPECT_TRUE(
      std::regex_search(collapseBlanks(section(docs.man, "== EXIT STATUS", "== ")), reportForm))
      << "man/vantrel.1, EXIT STATUS, does not show the report form " << pattern;
}

TEST(Docs, NameTheWaffleFilesAndQuoteTheProgramExactly) {
  const Docs docs = loadDocs();
  expectInBoth(docs,
               {"admin\\password", "system\\",    "usenet",       "join",           "join.bak",
                "join.lck",        "kill",        "kill.bak",     "kill.lck",       "mailsig",
                "forward",         ".mai",        "system\\seqf", "uucp\\sequence", "seqf.lck",
                "sequence.lck",    "S.XQT",       "S.DAT",        "S.cmd",          "outbox\\",
                "static file",     "join.default"},
               "Files", "FILES");

  // Every text the manual page quotes as the program's output is a string of
  // the program's sources, character for character.
  std::string sources;
  for (const fs::path& file : programSources()) sources += readWhole(file);
  const std::string roff = readWhole(SourceDir / "man" / "vantrel.1");
  const std::set<std::string> quoted = matchesOf(roff, std::regex(R"(\\\(lq(.*?)\\\(rq)"));
  ASSERT_FALSE(quoted.empty());
  for (const std::string& text : quoted) {
    std::string inCode;
    for (char c : unescapeRoff(text)) inCode += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(sources.find("\"" + inCode + "\""), std::string::npos)
        << "man/vantrel.1 quotes \"" << unescapeRoff(text) << "\", which the program never writes";
  }
}

TEST(Docs, NameEveryStaticKeyAndSelectionKey) {
  const Docs docs = loadDocs();
  // The static file's keys the program reads, by their literal names.
  std::set<std::string> keys;
  for (const fs::path& file : programSources())
    for (const std::string& key :
         matchesOf(readWhole(file), std::regex(R"re(staticValue\(\s*"([a-z-]+)"\))re")))
      keys.insert(key);
  for (const char* known : {"spool", "mailer", "joinfile"})
    ASSERT_EQ(keys.count(known), 1u) << "the source scan no longer finds the key " << known;
  expectInBoth(docs, keys, "Files", "FILES");

  // Every one-character key the selection screen's help page names is in the
  // manual's list of those keys.
  const std::string commands = readWhole(SourceDir / "src" / "select" / "selection_commands.cpp");
  const std::set<std::string> helpKeys = matchesOf(commands, std::regex(R"re(\{\d+, "(\S) +- )re"));
  ASSERT_EQ(helpKeys.count("J"), 1u) << "the help rows of selection_commands.cpp were not found";
  const std::string manKeys = section(docs.man, "== SELECTION SCREEN KEYS", "== ");
  for (const std::string& key : helpKeys)
    EXPECT_TRUE(mentions(manKeys, key))
        << key << " is missing from man/vantrel.1, SELECTION SCREEN KEYS";
}
