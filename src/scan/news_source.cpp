// The news source. The article fetched from a server is kept in a file with
// no name (O_TMPFILE, or a temporary file unlinked at once), so nothing of it
// stays behind however the program ends; the pager, w and reply quoting
// reach it as /proc/<pid>/fd/<n>, which opens the file again as a spool
// file is opened. The file holds the article as the server sent it (wire
// format: CR LF, dots doubled, the closing "." line), which is what INN
// keeps in its own spool files, and is read as such.
#include "scan/news_source.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "base/build_profile.h"
#include "base/group_name.h"
#include "config/forum_set.h"
#include "config/site_config.h"
#include "news/news_password.h"
#include "platform/exit_codes.h"
#include "platform/fatal.h"
#include "platform/paths.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "scan/spool_groups.h"
#include "terminal/terminal.h"

namespace {

/// The connection and the article file of the run.
struct NewsSource {
  NntpSession session;         ///< the connection to the server
  bool connected = false;      ///< session is open
  uint8_t stopKey = 0;         ///< N, O or Q pressed while the server was waited for; 0: none
  int articleFd = -1;          ///< the private file holding the last article fetched; -1: none yet
  std::string heldGroup;       ///< the group of the article in it; empty: none
  int32_t heldNumber = 0;      ///< the number of the article in it
  bool noListPattern = false;  ///< the server refused LIST ACTIVE <pattern>: its whole list is read
  std::vector<OverviewEntry> ahead;  ///< the overview read with GROUP, of aheadLow..aheadHigh
  int64_t aheadLow = 0;              ///< its window; aheadHigh < aheadLow: none held
  int64_t aheadHigh = -1;            ///< (the group's highest number at most)
};

NewsSource source;

/// The link's stop question, asked while the server is waited for: a key
/// that cuts the wait short (N, O, Q) is kept for the caller to act on;
/// other keys are read and ignored, as a scan ignores them. What was
/// written goes out first: the caller sees what the wait is for.
bool stopKeyPressed() {
  termFlush();
  while (source.stopKey == 0 && termKeyReady()) {
    const uint8_t key = termReadKey();
    if (key == 'N' || key == 'O' || key == 'Q') source.stopKey = key;
  }
  return source.stopKey != 0;
}

/// The settings the session is opened with; the password is read from its
/// file only now, with core dumps off before, and lives in the session alone.
NntpSettings sessionSettings() {
  const NewsServerConfig& config = siteConfig.news;
  NntpSettings settings;
  settings.address = config.address;
  settings.link.timeoutMs = config.timeoutSeconds * 1000;
  settings.link.caFile = config.caFile;
  settings.link.stopWanted = stopKeyPressed;
  settings.user = config.user;
  if (!config.passwordFile.empty()) {
    std::string problem;
    if (!stopCoreDumps(problem)) newsServerFailed(problem);
    if (!readNewsPassword(config.passwordFile, settings.password, problem))
      newsServerFailed(problem);
  }
  return settings;
}

/// A request failed: the signal that cut a wait short ends the run as a
/// signal does, and anything but a key the server's failure. A key leaves
/// the connection cut in the middle of a reply: it is opened again at the
/// next request.
ServerAnswer requestFailed() {
  checkPendingSignal();
  if (!source.session.stopped) newsServerFailed(source.session.problem);
  linkClose(source.session.link);
  source.connected = false;
  return ServerAnswer::Stopped;
}

ServerAnswer ensureConnected() {
  if (source.connected) return ServerAnswer::Ok;
  // The caller sees what is written so far before the name lookup and the
  // connection, which may take long.
  termFlush();
  if (!nntpConnect(source.session, sessionSettings())) return requestFailed();
  source.connected = true;
  return ServerAnswer::Ok;
}

/// A file with no name in the directory; -1 (errno set) when none can be made.
int unnamedFile(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without O_TMPFILE: a named file, unlinked at once.
    std::string name = dir + "/vantrel-article-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  return fd;
}

/// A private file for an article: in the site's temporary directory, else
/// in /tmp.
int privateArticleFile() {
  int fd = siteConfig.tempDir.empty() ? -1 : unnamedFile(hostPath(siteConfig.tempDir));
  if (fd < 0) fd = unnamedFile("/tmp");
  if (fd < 0) ioFailure(errno, "creating", "a temporary article file in /tmp");
  return fd;
}

/// Makes the file hold the article's text, and only that.
void writeArticleFile(int fd, const std::string& wireText) {
  if (::ftruncate(fd, 0) != 0) ioFailure(errno, "writing", "the temporary article file");
  std::size_t done = 0;
  while (done < wireText.size()) {
    const ssize_t n =
        ::pwrite(fd, wireText.data() + done, wireText.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ioFailure(n < 0 ? errno : EIO, "writing", "the temporary article file");
    done += static_cast<std::size_t>(n);
  }
}

/// The held file, made on first use, holding the article's text.
void holdArticle(const std::string& wireText) {
  if (source.articleFd < 0) source.articleFd = privateArticleFile();
  writeArticleFile(source.articleFd, wireText);
}

/// The path by which the pager and the rest open a private file again.
std::string procPathOf(int fd) {
  return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
}

std::string heldArticlePath() { return procPathOf(source.articleFd); }

/// The sysop's log line of a reply passed over as too large (`what` names
/// the request where the problem does not); the connection, read no further
/// than the cap, is opened again when next needed.
void tooLargeOnServer(const std::string& what = "") {
  termSysopLog("news server " + newsAddressText(siteConfig.news.address) + ": " +
               source.session.problem + what);
  source.connected = false;
}

}  // namespace

bool newsFromServer() { return siteConfig.news.named; }

bool serverPost(const std::vector<std::string>& lines, std::string& problem) {
  source.stopKey = 0;
  if (!source.connected) {
    if (!nntpConnect(source.session, sessionSettings())) {
      checkPendingSignal();
      problem = source.session.problem;
      return false;
    }
    source.connected = true;
  }
  const bool posted = nntpPost(source.session, lines) == NntpResult::Ok;
  checkPendingSignal();
  if (posted) return true;
  problem = source.session.problem;
  if (source.session.link.fd < 0) source.connected = false;
  return false;
}

ServerAnswer serverGroupRange(const std::string& group, GroupRange& range, int64_t overviewLow,
                              int64_t overviewHigh) {
  source.ahead.clear();
  source.aheadHigh = -1;
  // A name that is not a plain Usenet name ("-oQ/tmp") never reaches the server.
  if (!isPlainGroupName(group)) return ServerAnswer::Missing;
  source.stopKey = 0;
  if (ensureConnected() != ServerAnswer::Ok) return ServerAnswer::Stopped;
  bool read = false;
  const NntpResult result = nntpGroupWithOverview(source.session, group, range, overviewLow,
                                                  overviewHigh, source.ahead, read);
  if (result == NntpResult::Failed) return requestFailed();
  if (read) {
    source.aheadLow = overviewLow;
    source.aheadHigh = std::min(overviewHigh, range.high);
  }
  return result == NntpResult::Ok ? ServerAnswer::Ok : ServerAnswer::Missing;
}

ServerAnswer serverGroupRange(const std::string& group, GroupRange& range) {
  return serverGroupRange(group, range, 1, 0);
}

uint8_t takeStopKey() {
  const uint8_t key = source.stopKey;
  source.stopKey = 0;
  return key;
}

std::vector<ActiveEntry> serverActiveEntries() {
  std::vector<ActiveEntry> entries;
  if (ensureConnected() != ServerAnswer::Ok) return entries;
  const std::size_t most = static_cast<std::size_t>(siteConfig.news.maxGroups);
  const NntpResult result = nntpListActive(source.session, most, entries);
  if (result == NntpResult::Failed) {
    entries.clear();
    // A lost connection ends the run; a refused list leaves the session usable.
    if (source.session.link.fd < 0 && requestFailed() == ServerAnswer::Stopped) return entries;
    termSysopLog("news server " + newsAddressText(siteConfig.news.address) + ": " +
                 source.session.problem);
    return entries;
  }
  if (result == NntpResult::TooLarge) {
    // The first nntpmaxgroups are kept; the connection, out of step, is opened again when next
    // needed.
    termSysopLog("news server " + newsAddressText(siteConfig.news.address) + ": " +
                 source.session.problem + " (nntpmaxgroups): the rest is left out");
    source.connected = false;
  }
  std::erase_if(entries, [](const ActiveEntry& entry) { return entry.status == '='; });
  std::sort(entries.begin(), entries.end(),
            [](const ActiveEntry& a, const ActiveEntry& b) { return a.group < b.group; });
  entries.erase(
      std::unique(entries.begin(), entries.end(),
                  [](const ActiveEntry& a, const ActiveEntry& b) { return a.group == b.group; }),
      entries.end());
  return entries;
}

std::vector<std::string> serverGroups() {
  std::vector<std::string> groups;
  for (ActiveEntry& entry : serverActiveEntries()) groups.push_back(std::move(entry.group));
  return groups;
}

bool serverListsGroup(const std::string& group) {
  // A plain name holds none of a wildmat's special characters: it matches itself alone.
  if (!isPlainGroupName(group)) return false;
  source.stopKey = 0;
  if (ensureConnected() != ServerAnswer::Ok) return false;
  std::vector<ActiveEntry> entries;
  const NntpResult result = source.noListPattern
                                ? NntpResult::Failed
                                : nntpListActive(source.session, 16, entries, group);
  if (result == NntpResult::Failed && source.session.link.fd >= 0) {
    source.noListPattern = true;
    const std::vector<std::string> all = serverGroups();
    return std::binary_search(all.begin(), all.end(), group);
  }
  if (result == NntpResult::Failed) requestFailed();
  // A server that answers one name with many lines is out of step: opened again when next needed.
  if (result == NntpResult::TooLarge) tooLargeOnServer(" for LIST ACTIVE " + group);
  return result == NntpResult::Ok &&
         std::any_of(entries.begin(), entries.end(), [&](const ActiveEntry& entry) {
           return entry.group == group && entry.status != '=';
         });
}

bool siteCarriesGroup(const std::string& group) {
  if (!isPlainGroupName(group)) return false;
  if (!newsFromServer()) return groupDirectory(group).exists;
  GroupRange range;
  const ServerAnswer answer = serverGroupRange(group, range);
  // A wait cut short by a key says nothing either way.
  takeStopKey();
  return answer != ServerAnswer::Missing;
}

int32_t groupHighestNumber(const std::string& group) {
  if (!newsFromServer()) return highestArticleNumber(groupDirectory(group).dir);
  GroupRange range;
  const ServerAnswer answer = serverGroupRange(group, range);
  takeStopKey();
  return answer == ServerAnswer::Ok ? static_cast<int32_t>(range.high) : 0;
}

ServerAnswer serverOverview(int64_t low, int64_t high, std::vector<OverviewEntry>& entries) {
  const bool held = low == source.aheadLow && high == source.aheadHigh;
  source.aheadHigh = -1;
  if (held) {
    entries = std::move(source.ahead);
    source.ahead.clear();
    return ServerAnswer::Ok;
  }
  source.ahead.clear();
  if (!nntpOverview(source.session, low, high, entries)) return requestFailed();
  return ServerAnswer::Ok;
}

ServerAnswer serverEachHead(const std::vector<int32_t>& numbers, std::size_t maxOctets,
                            const std::function<void(std::size_t, ArticleHead&)>& take) {
  if (!nntpEachHead(source.session, numbers, maxOctets, take)) return requestFailed();
  return ServerAnswer::Ok;
}

ServerAnswer serverFirstArticle(int64_t low, int64_t high, int64_t& first) {
  const NntpResult result = nntpFirstArticle(source.session, low, high, first);
  if (result == NntpResult::Failed) return requestFailed();
  return result == NntpResult::Ok ? ServerAnswer::Ok : ServerAnswer::Missing;
}

ArticleFetch fetchRowArticle(int row) {
  const int32_t number = articleNumber(row);
  if (source.heldGroup == articleTable.group && source.heldNumber == number)
    return ArticleFetch::Here;
  source.stopKey = 0;
  // Another group may have been selected since (the group list's join
  // question), or the connection closed after a key or a cap.
  GroupRange range;
  if (!source.connected || source.session.group != articleTable.group) {
    const ServerAnswer answer = serverGroupRange(articleTable.group, range);
    if (answer != ServerAnswer::Ok)
      return answer == ServerAnswer::Stopped ? ArticleFetch::Stopped : ArticleFetch::Gone;
  }
  std::string wireText;
  const NntpResult result = nntpArticle(source.session, number, wireText);
  if (result == NntpResult::Failed) {
    requestFailed();
    return ArticleFetch::Stopped;
  }
  if (result == NntpResult::Missing) return ArticleFetch::Gone;
  if (result == NntpResult::TooLarge) {
    tooLargeOnServer();
    return ArticleFetch::TooLarge;
  }
  holdArticle(wireText);
  // The file's path stays the same from article to article: the header
  // reader must not take the last one's bytes for this one's.
  clearHeaderCache();
  source.heldGroup = articleTable.group;
  source.heldNumber = number;
  return ArticleFetch::Here;
}

std::string articlePath(int row) {
  if (!newsFromServer())
    return cutText(articleTable.groupDir + articleTable.groupDirSuffix +
                   articleFileName(row).str());
  if (fetchRowArticle(row) != ArticleFetch::Here) return std::string();
  return heldArticlePath();
}

LookedUpArticle serverArticleById(const std::string& messageId) {
  LookedUpArticle article;
  source.stopKey = 0;
  if (ensureConnected() != ServerAnswer::Ok) return article;
  std::string wireText;
  const NntpResult result = nntpArticleById(source.session, messageId, wireText);
  if (result == NntpResult::Failed) {
    requestFailed();
    return article;
  }
  if (result == NntpResult::TooLarge) tooLargeOnServer();
  if (result != NntpResult::Ok) {
    article.outcome = result == NntpResult::Missing ? ArticleFetch::Gone : ArticleFetch::TooLarge;
    return article;
  }
  article.fd = privateArticleFile();
  writeArticleFile(article.fd, wireText);
  article.path = procPathOf(article.fd);
  // A number the held file's path once had may come back with this file.
  clearHeaderCache();
  article.outcome = ArticleFetch::Here;
  return article;
}

void closeLookedUpArticle(LookedUpArticle& article) {
  if (article.fd >= 0) ::close(article.fd);
  article.fd = -1;
  article.path.clear();
  clearHeaderCache();
}

void warnOfPlainLogin() {
  const NewsServerConfig& news = siteConfig.news;
  if (!news.named || news.user.empty() || news.address.tls || news.plainLogin ||
      isLoopbackHost(news.address.host))
    return;
  termSysopLog("news server " + newsAddressText(news.address) + ": the login of " + news.user +
               " goes out without TLS (name the server nntps://, or set nntpplainauth: yes)");
  termWriteLn("note: the news server login is sent unencrypted");
}

void closeNewsSource() {
  if (source.connected) nntpQuit(source.session);
  source.connected = false;
}

void newsServerFailed(const std::string& reason) {
  termSysopLog("news server " + newsAddressText(siteConfig.news.address) + ": " + reason);
  fatalExit(ExitNewsServerFailed, {NewsServerDownLine});
}
