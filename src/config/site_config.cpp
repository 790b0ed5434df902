// The Waffle site configuration, read at start-up.
//
// The static file (its path is the WAFFLE environment variable) is a text
// file of "key: value" lines. Empty lines and lines whose first character is
// "#" are skipped; every other line is split at its first ":", and key and
// value each lose their blanks (spaces and tabs) at both ends. Keys compare
// exactly, case included; a line without ":" has no key. The first line of
// a key with a non-empty value gives the value.
//
// The password file (waffleDir + "\admin\password") is a file of fixed
// 256-byte records: a header record, then one record per user. A record's
// fields are separated by bare line feeds (a CR or NUL byte belongs to its
// field); field 0 is the user name and field 5 the full name.
//
// A caller without a home folder or join file gets the site's default join
// file when there is one: the file the "joinfile" key names, else
// "join.default" beside the static file, copied line by line (CR LF ends).
#include "config/site_config.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/build_profile.h"
#include "base/short_string.h"
#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/editor_command.h"
#include "config/terminal_setting.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "terminal/terminal.h"

SiteConfig siteConfig;

namespace {

/// Bytes of one password record.
constexpr std::size_t PasswordRecordBytes = 256;
/// The most of the password file that is read: far more records than a
/// Waffle installation keeps (its user numbers are 16-bit).
constexpr std::size_t PasswordFileLimit = PasswordRecordBytes * 65536;

// "forums" may list several forum sets; "usenet" wins when it is one of them,
// else the first word counts.
std::string chooseForumSet(const std::string& value) {
  if (value.find(' ') == std::string::npos) return value;
  if ((" " + value + " ").find(" usenet ") != std::string::npos) return "usenet";
  return value.substr(0, value.find(' '));
}

// A zone text that the clock's own library cannot know better: begins with a
// letter and holds no "/" and no ":" (a DOS-style "EST5EDT", not a Linux
// "Europe/Berlin" or ":UTC"). Such a value is cut before its first space.
bool isZoneLabelText(const std::string& value) {
  if (value.empty()) return false;
  const char first = value[0];
  if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return false;
  return value.find('/') == std::string::npos && value.find(':') == std::string::npos;
}

std::string chooseTimeZone() {
  // Blanks before the value (TZ=" EST", as a DOS batch file may set it) are
  // no part of it.
  std::string zone = trimLeft(getEnv("TZ"));
  if (zone.empty()) zone = staticValue("timezone");
  // The value begins with a letter, so any space stands after the first character.
  if (isZoneLabelText(zone)) return zone.substr(0, zone.find(' '));
  std::string label = localZoneAbbreviation();
  if (!label.empty()) return label;
  // A zone the C library names no label for: its offset, never an empty word.
  const int offset = localNow().utcOffsetMinutes;
  const int size = offset < 0 ? -offset : offset;
  return std::string(1, offset < 0 ? '-' : '+') + zeroPadded(size / 60 % 100, 2) +
         zeroPadded(size % 60, 2);
}

// An editor that is not there fails every reply, and one that cannot be
// confined gives a caller who is not trusted a full editor: the sysop learns
// either from the log at start-up; the caller never sees these lines.
void warnAboutTheEditor() {
  const EditorCommand command = editorCommand();
  if (command.program.empty())
    termSysopLog("warning: editor " + command.named + " not found");
  else if (command.confined && !command.restricted)
    termSysopLog("warning: editor " + command.named +
                 " cannot be confined for a caller who is not trusted");
}

[[noreturn]] void failWith(const std::string& line) { termFail(ExitFailure, {line}); }

MailerForm chooseMailer(const std::string& value) {
  if (value.empty() || value == "uucp-spool") return MailerForm::UucpSpool;
  if (value == "uux") return MailerForm::Uux;
  if (value == "sendmail") return MailerForm::Sendmail;
  failWith("mailer " + value + " in the static file is not uucp-spool, uux or sendmail");
}

// The file beside the static file with that name.
std::string besideStaticFile(const std::string& name) {
  const std::size_t cut = siteConfig.staticPath.find_last_of("\\:");
  return cut == std::string::npos ? name : siteConfig.staticPath.substr(0, cut + 1) + name;
}

}  // namespace

std::string staticValue(const std::string& key) {
  SiteConfig& c = siteConfig;
  if (c.staticLinesOf.empty() || c.staticLinesOf != c.staticPath) {
    TextReader reader;
    if (!openText(reader, c.staticPath)) ioFailure(errno, "opening", c.staticPath);
    c.staticLines = readAllTextLines(reader);
    closeText(reader);
    c.staticLinesOf = c.staticPath;
  }
  for (const std::string& line : c.staticLines) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (trimRight(trimLeft(line.substr(0, colon))) != key) continue;
    const std::string value = trimRight(trimLeft(line.substr(colon + 1)));
    if (!value.empty()) return value;
  }
  return std::string();
}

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

std::string findFullName() {
  const std::string path = siteConfig.waffleDir + "\\admin\\password";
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
    if (passwordField(record, 0) == sessionOptions.userName) fullName = passwordField(record, 5);
  }
  return fullName;
}

namespace {

/// The default wait for the news server, in seconds.
constexpr int DefaultNewsTimeout = 30;

/// The news server settings: NNTPSERVER wins over the static file's
/// nntpserver; a value that is no server address, or a timeout that is not a
/// number of seconds from 1 to 3600, stops the start-up.
void readNewsServerConfig(NewsServerConfig& news) {
  std::string server = getEnv("NNTPSERVER");
  const char* source = "NNTPSERVER";
  if (server.empty()) {
    server = staticValue("nntpserver");
    source = "nntpserver";
  }
  news.named = !server.empty();
  if (!news.named) return;
  std::string problem;
  if (!parseNewsAddress(server, news.address, problem))
    failWith(std::string(source) + " " + server + ": " + problem);
  news.user = staticValue("nntpuser");
  const std::string passwordFile = staticValue("nntppassfile");
  if (!passwordFile.empty()) news.passwordFile = hostPath(slashesToBackslashes(passwordFile));
  if (!news.user.empty() && news.passwordFile.empty())
    failWith("nntpuser is set but nntppassfile is not");
  const std::string caFile = staticValue("nntpcafile");
  if (!caFile.empty()) news.caFile = hostPath(slashesToBackslashes(caFile));
  const std::string timeout = staticValue("nntptimeout");
  news.timeoutSeconds = DefaultNewsTimeout;
  if (!timeout.empty()) {
    const bool number = timeout.size() <= 4 && timeout.find_first_not_of("0123456789") == std::string::npos;
    news.timeoutSeconds = number ? std::stoi(timeout) : 0;
    if (news.timeoutSeconds < 1 || news.timeoutSeconds > 3600)
      failWith("nntptimeout " + timeout + ": must be a number of seconds from 1 to 3600");
  }
  const std::string maxGroups = staticValue("nntpmaxgroups");
  if (!maxGroups.empty()) {
    const bool number =
        maxGroups.size() <= 9 && maxGroups.find_first_not_of("0123456789") == std::string::npos;
    news.maxGroups = number ? std::stoll(maxGroups) : 0;
    if (news.maxGroups < 1)
      failWith("nntpmaxgroups " + maxGroups + ": must be a number of groups from 1 to 999999999");
  }
  news.plainLogin = staticValue("nntpplainauth") == "yes";
}

/// The name of the user's home folder under the user root: the folder named
/// exactly as the user when there is one, else the only one whose name
/// differs from it in case alone; the name as given (made when needed) when
/// there is neither. Where several differ from it in case alone and none is
/// it exactly, which one is this caller's cannot be told: two accounts would
/// share a home, so the run ends saying so.
std::string homeFolderName(const std::string& userRoot, const std::string& userName) {
  const std::vector<std::string> variants = caseVariantsIn(userRoot, userName);
  if (variants.empty() || std::find(variants.begin(), variants.end(), userName) != variants.end())
    return userName;
  if (variants.size() == 1) return variants.front();
  std::string names;
  for (const std::string& name : variants) names += (names.empty() ? "" : ", ") + name;
  failWith("user " + userName + " has no home folder of that name, and " + names +
           " differ from it only in case");
}

/// True when anything has that name (a join file that exists but does not
/// open stays the error it is).
bool nameExists(const std::string& dosPath) {
  struct stat info;
  return ::lstat(hostPath(dosPath).c_str(), &info) == 0;
}

/// Gives a caller who has no join file a copy of the site's default: creates
/// the home folder and the join file, and names the default in newJoinFrom.
/// False when the site has no default.
bool copyDefaultJoinFile(SiteConfig& c) {
  if (nameExists(c.joinPath)) return false;
  std::string defaultPath = slashesToBackslashes(staticValue("joinfile"));
  if (defaultPath.empty()) defaultPath = besideStaticFile("join.default");
  TextReader reader;
  if (!openText(reader, defaultPath)) return false;
  const std::vector<std::string> lines = readAllTextLines(reader);
  closeText(reader);
  makeFolder(c.userHomeDir);
  // Another session of the same caller may have made it a moment ago: its
  // file is as good as this one.
  if (publishNewFile(c.joinPath, lines, LineEnd::CrLf)) {
    termWriteNotice("new join file from ", defaultPath);
    c.newJoinFrom = defaultPath;
  }
  return fileOpens(c.joinPath);
}

}  // namespace

int64_t replyLimitOf(const std::string& value) {
  const std::string text = lowerCase(trimRight(trimLeft(value)));
  int64_t unit = 1;
  std::size_t digits = text.size();
  if (!text.empty() && (text.back() == 'k' || text.back() == 'm')) {
    unit = text.back() == 'k' ? 1024 : 1024 * 1024;
    --digits;
  }
  if (digits == 0 || digits > 12) return DefaultReplyLimit;
  int64_t number = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return DefaultReplyLimit;
    number = number * 10 + (text[i] - '0');
  }
  return number > 0 ? number * unit : DefaultReplyLimit;
}

int32_t mailLimitOf(const std::string& value) {
  const std::string text = trimRight(trimLeft(value));
  if (text.empty() || text.size() > 9) return DefaultMailLimit;
  int32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return DefaultMailLimit;
    number = number * 10 + (c - '0');
  }
  return number;
}

void readSiteConfig() {
  SiteConfig& c = siteConfig;
  const SessionOptions& o = sessionOptions;

  c.staticPath = slashesToBackslashes(getEnv("WAFFLE"));
  if (c.staticPath.empty()) failWith("must set WAFFLE environment variable");

  c.spoolDir = slashesToBackslashes(staticValue("spool"));
  c.tempDir = slashesToBackslashes(staticValue("temporary"));
  c.userRootDir = slashesToBackslashes(staticValue("user"));
  c.waffleDir = slashesToBackslashes(staticValue("waffle"));
  applyCharsetSetting(staticValue("charset"), o.localMode);

  if (o.forumSetName.empty()) setForumSetName(chooseForumSet(staticValue("forums")));
  termWriteNotice("forum set: ", o.forumSetName);

  if (o.fullName.empty()) setFullName(findFullName());
  if (o.fullName.empty()) setFullName(getEnv("FULLNAME"));
  if (o.fullName.empty()) {
    termWarnNotice("user ", o.userName, " has no name in the password file");
    termFail(ExitFailure, {"  and environment variable FULLNAME not set",
                           "  and options -f and --fullname not used"});
  }

  if (o.editorPath.empty()) setEditorPath(getEnv("EDITOR"));
  if (o.editorPath.empty()) setEditorPath(DefaultEditorPath);
  warnAboutTheEditor();

  c.uucpName = staticValue("uucpname");
  c.nodeName = staticValue("node");
  c.smartHost = staticValue("smarthost");
  c.organization = staticValue("organ");
  c.replyLimit = replyLimitOf(staticValue("replylimit"));
  c.mailLimit = mailLimitOf(staticValue("maillimit"));
  c.mailer = chooseMailer(staticValue("mailer"));
  if (staticValue("mailer").empty())
    termSysopLog("warning: no mailer in the static file: replies are only queued as UUCP jobs in " +
                 c.spoolDir + "\\" + c.smartHost +
                 ", which no Linux transfer program sends; set mailer: uux or sendmail");
  c.mailerOptions = staticValue("mailer-options");
  c.sendmailPath = staticValue("sendmail");
  if (c.sendmailPath.empty()) c.sendmailPath = "/usr/sbin/sendmail";

  c.timeZone = chooseTimeZone();
  termWriteNotice("time zone: ", c.timeZone);

  c.wafVersion = getEnv("WAFVERSION");
  if (c.wafVersion.empty()) c.wafVersion = "1.64";
  if (c.wafVersion.size() != 4) {
    termFail(ExitFailure, {"WAFVERSION environment variable in wrong format",
                            "should be similar to `1.64' (without the quotes)"});
  }

  c.userHomeDir = cutText(c.userRootDir + "\\" + homeFolderName(c.userRootDir, o.userName));
  c.joinPath = cutText(c.userHomeDir + "\\join");
  if (!fileOpens(c.joinPath) && !copyDefaultJoinFile(c))
    failWith("join file " + c.joinPath + " not found.");

  c.killPath = cutText(c.userHomeDir + "\\kill");
  c.killFileFound = fileOpens(c.killPath);
  if (!c.killFileFound) termWriteLn("(no kill file found)");

  readNewsServerConfig(c.news);

  termWriteNotice("user: ", o.userName);
}
