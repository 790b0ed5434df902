// The Waffle site configuration, read at start-up.
//
// The static file (its path is the WAFFLE environment variable) is a text
// file of "key: value" lines. Empty lines and lines whose first character is
// "#" are skipped; every other line is split at its first ":", and key and
// value each lose their blanks (spaces and tabs) at both ends. Keys compare
// exactly, case included; a line without ":" has no key. The first line of
// a key with a non-empty value gives the value.
#include "config/site_config.h"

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
#include "config/password_file.h"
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

MailerForm chooseMailer(const std::string& value) {
  if (value.empty() || value == "uucp-spool") return MailerForm::UucpSpool;
  if (value == "uux") return MailerForm::Uux;
  if (value == "sendmail") return MailerForm::Sendmail;
  termFail(ExitFailure,
           {"mailer " + value + " in the static file is not uucp-spool, uux or sendmail"});
}

// The file beside the static file with that name.
std::string besideStaticFile(const std::string& name) {
  const std::size_t cut = siteConfig.staticPath.find_last_of("\\:");
  return cut == std::string::npos ? name : siteConfig.staticPath.substr(0, cut + 1) + name;
}

}  // namespace

std::string userAddress() { return sessionOptions.userName + "@" + siteConfig.nodeName; }

std::string staticValue(const std::string& key) {
  SiteConfig& c = siteConfig;
  if (c.staticLinesOf.empty() || c.staticLinesOf != c.staticPath) {
    TextReader reader;
    if (!openText(reader, c.staticPath)) ioFailure(errno, "opening", c.staticPath);
    c.staticLines = readAllTextLines(reader);
    closeText(reader);
    c.staticLinesOf = c.staticPath;
  }
  // Every key asked for passes over every line, so the lines are looked at
  // in place and only the value found is copied.
  for (const std::string_view line : c.staticLines) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (blanksTrimmed(line.substr(0, colon)) != key) continue;
    const std::string_view value = blanksTrimmed(line.substr(colon + 1));
    if (!value.empty()) return std::string(value);
  }
  return std::string();
}

namespace {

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
    termFail(ExitFailure, {std::string(source) + " " + server + ": " + problem});
  news.user = staticValue("nntpuser");
  const std::string passwordFile = staticValue("nntppassfile");
  if (!passwordFile.empty()) news.passwordFile = hostPath(slashesToBackslashes(passwordFile));
  if (!news.user.empty() && news.passwordFile.empty())
    termFail(ExitFailure, {"nntpuser is set but nntppassfile is not"});
  const std::string caFile = staticValue("nntpcafile");
  if (!caFile.empty()) news.caFile = hostPath(slashesToBackslashes(caFile));
  const std::string timeout = staticValue("nntptimeout");
  news.timeoutSeconds = DefaultNewsTimeout;
  if (!timeout.empty()) {
    int64_t seconds = 0;
    if (timeout.size() > 4 || !parseDecimal(timeout, 3600, seconds) || seconds < 1)
      termFail(ExitFailure,
               {"nntptimeout " + timeout + ": must be a number of seconds from 1 to 3600"});
    news.timeoutSeconds = static_cast<int>(seconds);
  }
  const std::string maxGroups = staticValue("nntpmaxgroups");
  if (!maxGroups.empty()) {
    const bool number =
        maxGroups.size() <= 9 && maxGroups.find_first_not_of("0123456789") == std::string::npos;
    news.maxGroups = number ? std::stoll(maxGroups) : 0;
    if (news.maxGroups < 1)
      termFail(ExitFailure,
               {"nntpmaxgroups " + maxGroups + ": must be a number of groups from 1 to 999999999"});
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
  termFail(ExitFailure, {"user " + userName + " has no home folder of that name, and " + names +
                         " differ from it only in case"});
}

// The poster keys. Posting by NNTP needs the run's news server.
void readPosterConfig(SiteConfig& c) {
  c.poster = posterRouteOf(staticValue("poster"));
  c.inewsPath = staticValue("inews");
  if (c.inewsPath.empty()) c.inewsPath = "/usr/lib/news/bin/inews";
  c.inewsOptions = staticValue("inews-options");
  c.uuxOptions = staticValue("uux-options");
  c.postLimit = countOf(staticValue("postlimit"), DefaultPostLimit);
  c.postGroups = countOf(staticValue("postgroups"), DefaultPostGroups);
  if (c.postGroups < 1) c.postGroups = DefaultPostGroups;
  if (c.poster == PosterRoute::Nntp && !c.news.named)
    termFail(
        ExitFailure,
        {"poster nntp in the static file needs a news server: set nntpserver (or NNTPSERVER)"});
  if (c.poster == PosterRoute::Uux && c.smartHost.empty())
    termFail(ExitFailure, {"poster uux in the static file needs a smarthost"});
}

// The pager's look: the classic one unless a key asks for more.
void readPagerConfig(SiteConfig& c) {
  c.pagerStatus = yesOrNoOf("pagerstatus", staticValue("pagerstatus"));
  c.wrapLines = yesOrNoOf("wrap", staticValue("wrap"));
  const std::string headers = lowerCase(staticValue("headers"));
  if (!headers.empty() && headers != "full" && headers != "short")
    termFail(ExitFailure,
             {"headers " + staticValue("headers") + " in the static file is not full or short"});
  c.shortHeaders = headers == "short";
}

}  // namespace

int64_t replyLimitOf(const std::string& value) {
  const std::string text = lowerCase(trimBoth(value));
  int64_t unit = 1;
  std::size_t digits = text.size();
  if (!text.empty() && (text.back() == 'k' || text.back() == 'm')) {
    unit = text.back() == 'k' ? 1024 : 1024 * 1024;
    --digits;
  }
  int64_t number = 0;
  if (digits > 12 || !parseDecimal(std::string_view(text).substr(0, digits), INT64_MAX, number))
    return DefaultReplyLimit;
  return number > 0 ? number * unit : DefaultReplyLimit;
}

int32_t mailLimitOf(const std::string& value) { return countOf(value, DefaultMailLimit); }

int32_t countOf(const std::string& value, int32_t fallback) {
  const std::string text = trimBoth(value);
  int64_t number = 0;
  if (text.size() > 9 || !parseDecimal(text, INT32_MAX, number)) return fallback;
  return static_cast<int32_t>(number);
}

bool yesOrNoOf(const std::string& key, const std::string& value) {
  const std::string word = lowerCase(trimBoth(value));
  if (word.empty() || word == "no") return false;
  if (word == "yes") return true;
  termFail(ExitFailure, {key + " " + value + " in the static file is not yes or no"});
}

PosterRoute posterRouteOf(const std::string& value) {
  const std::string word = lowerCase(trimBoth(value));
  if (word.empty() || word == "off") return PosterRoute::Off;
  if (word == "nntp") return PosterRoute::Nntp;
  if (word == "inews") return PosterRoute::Inews;
  if (word == "uux") return PosterRoute::Uux;
  termFail(ExitFailure, {"poster " + value + " in the static file is not off, nntp, inews or uux"});
}

bool readSiteConfig(JoinFileMaker makeJoinFile) {
  SiteConfig& c = siteConfig;
  const SessionOptions& o = sessionOptions;

  c.staticPath = slashesToBackslashes(getEnv("WAFFLE"));
  if (c.staticPath.empty()) termFail(ExitFailure, {"must set WAFFLE environment variable"});

  c.spoolDir = slashesToBackslashes(staticValue("spool"));
  c.tempDir = slashesToBackslashes(staticValue("temporary"));
  c.userRootDir = slashesToBackslashes(staticValue("user"));
  c.waffleDir = slashesToBackslashes(staticValue("waffle"));
  applyCharsetSetting(staticValue("charset"), o.localMode);

  if (o.forumSetName.empty()) setForumSetName(chooseForumSet(staticValue("forums")));
  termWriteNotice("forum set: ", o.forumSetName);

  if (o.fullName.empty()) setFullName(findFullName(c.waffleDir, o.userName));
  if (o.fullName.empty()) setFullName(getEnv("FULLNAME"));
  if (o.fullName.empty()) {
    termWarnNotice("user ", o.userName, " has no name in the password file");
    termFail(ExitFailure, {"  and environment variable FULLNAME not set",
                           "  and options -f and --fullname not used"});
  }

  setEditorPath(settledEditorPath(o.editorPath));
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
  std::string defaultJoin = slashesToBackslashes(staticValue("joinfile"));
  c.defaultJoinPath = defaultJoin.empty() ? besideStaticFile("join.default") : defaultJoin;
  if (!fileOpens(c.joinPath) && !(makeJoinFile != nullptr && makeJoinFile()))
    termFail(ExitFailure, {"join file " + c.joinPath + " not found."});

  c.killPath = cutText(c.userHomeDir + "\\kill");
  const bool killFileFound = fileOpens(c.killPath);
  if (!killFileFound) termWriteLn("(no kill file found)");

  readNewsServerConfig(c.news);
  readPosterConfig(c);
  readPagerConfig(c);

  termWriteNotice("user: ", o.userName);
  return killFileFound;
}
