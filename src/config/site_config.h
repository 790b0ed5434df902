// The Waffle site configuration: the static file's keys, the caller's full
// name (password_file gives it when nothing else does), the forum-set name,
// editor, time zone and version, the mailer, the news server, the user's
// home directory, and the paths of the join and kill files checked at
// start-up (where a new caller's join file is copied from).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "news/news_address.h"

/// The wait for the news server when the static file names no "nntptimeout".
inline constexpr int DefaultNewsTimeout = 30;

/// The news server every group is read from, when one is named.
struct NewsServerConfig {
  bool named = false;        ///< NNTPSERVER or "nntpserver" names one; false: the spool
  NewsAddress address;       ///< NNTPSERVER, else "nntpserver"
  std::string user;          ///< "nntpuser"; empty: no login
  std::string passwordFile;  ///< "nntppassfile", as a host path
  std::string caFile;        ///< "nntpcafile", as a host path; empty: the system's CAs
  int timeoutSeconds = DefaultNewsTimeout;  ///< "nntptimeout", 1 to 3600
  int64_t maxGroups = 100000;  ///< "nntpmaxgroups": most lines of the server's group list taken
  bool plainLogin = false;     ///< "nntpplainauth: yes": a login without TLS is made without a word
};

/// The largest reply file sent when the static file names no "replylimit".
inline constexpr int64_t DefaultReplyLimit = 1024 * 1024;

/// The replies a caller who is not trusted may send in a day when the static
/// file names no "maillimit".
inline constexpr int32_t DefaultMailLimit = 50;

/// How replies leave the site: the static file's "mailer" key.
enum class MailerForm {
  UucpSpool,  ///< absent or "uucp-spool": a UUCP job in spoolDir\smartHost
  Uux,        ///< "uux": uux queues rmail for the smart host
  Sendmail,   ///< "sendmail": the site's sendmail takes it
};

/// The articles a caller who is not trusted may post in a day when the
/// static file names no "postlimit".
inline constexpr int32_t DefaultPostLimit = 20;
/// The groups one article may name when the static file names no "postgroups".
inline constexpr int32_t DefaultPostGroups = 5;

/// Where callers' articles go: the static file's "poster" key.
enum class PosterRoute {
  Off,    ///< absent or "off": callers do not post (f shows the article again)
  Nntp,   ///< "nntp": POST on the run's news-server link
  Inews,  ///< "inews": the site's inews takes it
  Uux,    ///< "uux": queued for the smart host's rnews by uux
};

struct SiteConfig {
  std::string staticPath;                ///< WAFFLE, slashes as backslashes
  std::string spoolDir;                  ///< "spool"
  std::string tempDir;                   ///< "temporary"
  std::string userRootDir;               ///< "user"
  std::string waffleDir;                 ///< "waffle"
  std::string uucpName;                  ///< "uucpname"
  std::string nodeName;                  ///< "node"
  std::string smartHost;                 ///< "smarthost"
  std::string organization;              ///< "organ"
  std::string timeZone;                  ///< TZ, else "timezone", else the clock's zone
  std::string wafVersion;                ///< WAFVERSION, else "1.64"; exactly 4 characters
  std::string userHomeDir;               ///< userRootDir + "\" + userName
  std::string joinPath;                  ///< userHomeDir + "\join"
  std::string defaultJoinPath;           ///< "joinfile", else "join.default" beside the static file
  std::string killPath;                  ///< userHomeDir + "\kill"
  NewsServerConfig news;                 ///< the news server, when one is named
  std::string staticLinesOf;             ///< the path staticLines was read from; empty: none yet
  std::vector<std::string> staticLines;  ///< the static file's lines, read once for every key

  MailerForm mailer = MailerForm::UucpSpool;  ///< "mailer"
  std::string mailerOptions;                  ///< "mailer-options": words before the mailer's own
  std::string sendmailPath;                   ///< "sendmail", else /usr/sbin/sendmail
  int64_t replyLimit = DefaultReplyLimit;     ///< "replylimit": largest reply sent, in bytes
  int32_t mailLimit = DefaultMailLimit;       ///< "maillimit": replies a day for the untrusted
  PosterRoute poster = PosterRoute::Off;      ///< "poster"
  std::string inewsPath;                      ///< "inews", else /usr/lib/news/bin/inews
  std::string inewsOptions;                   ///< "inews-options": words before inews's "-h"
  std::string uuxOptions;                     ///< "uux-options": words before uux's own, for posts
  int32_t postLimit = DefaultPostLimit;       ///< "postlimit": articles a day for the untrusted
  int32_t postGroups = DefaultPostGroups;     ///< "postgroups": most groups one article names
  bool pagerStatus = false;   ///< "pagerstatus: yes": the wait below a page shows place and keys
  bool wrapLines = false;     ///< "wrap: yes": long article lines wrap instead of being cut
  bool shortHeaders = false;  ///< "headers: short": the pager shows four header lines
};

/// Set once during start-up; read-only afterwards.
extern SiteConfig siteConfig;

/// The user's own mail address at this site: userName + "@" + nodeName.
std::string userAddress();
/// The first non-empty value of a key in the static file (read into memory
/// at the first lookup; every later one is answered from there).
std::string staticValue(const std::string& key);
/// A "replylimit" value: decimal bytes, or with a "k" or "m" after them
/// (kilobytes, megabytes); DefaultReplyLimit for an empty text or one that is
/// not such a number of at least one byte.
int64_t replyLimitOf(const std::string& value);
/// A "maillimit" value: a decimal number of replies a day, 0 for none;
/// DefaultMailLimit for an empty text or one that is not such a number.
int32_t mailLimitOf(const std::string& value);
/// A count of the static file (a decimal number, 0 for none); `fallback`
/// for an empty text or one that is not such a number.
int32_t countOf(const std::string& value, int32_t fallback);
/// A "poster" value; a word that is not off, nntp, inews or uux ends the run.
PosterRoute posterRouteOf(const std::string& value);
/// A yes/no value of the static file named key: empty or "no" false,
/// "yes" true (in any case); another word ends the run naming the key.
bool yesOrNoOf(const std::string& key, const std::string& value);
/// Gives a caller whose join file does not open one; true when it opens now.
using JoinFileMaker = bool (*)();
/// The start-up configuration sequence, with its messages and exits. A join
/// file that does not open is made by makeJoinFile when one is given (the
/// join file module's ensureJoinFile: state/ stands above config/). True
/// when the kill file opened, which the kill file module then keeps.
bool readSiteConfig(JoinFileMaker makeJoinFile = nullptr);
