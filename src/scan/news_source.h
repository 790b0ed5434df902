// Where the articles of the group being read come from: its spool directory,
// or the news server the site names (NNTPSERVER or nntpserver), reached over
// one connection for the whole run, opened at the first group. A server that
// cannot be reached, refuses the login, drops the connection or passes a
// reply's deadline ends the run: one line for the caller, the reason in the
// sysop's log, the join file as it was. While the server is waited for, the
// keys N, O and Q cut the wait short (the request then says Stopped) and a
// recorded signal ends the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "news/nntp_reply.h"
#include "news/nntp_session.h"

/// The line the caller sees when the news server fails.
inline constexpr const char* NewsServerDownLine = "news server not available - try again later";

/// True when the site reads news from a server rather than the spool.
bool newsFromServer();

/// How a request to the server ended when it did not end the run (a
/// server that fails, or a signal, ends it on the fatal path).
enum class ServerAnswer {
  Ok,       ///< answered
  Missing,  ///< no such group, or the server does not know the request
  Stopped,  ///< a key cut the wait short (takeStopKey says which); the connection is opened again
            ///< when next needed
};

/// Selects a group on the server (connecting first when not connected yet).
/// Missing, unsent, for a name that is not a plain Usenet name
/// (isPlainGroupName).
ServerAnswer serverGroupRange(const std::string& group, GroupRange& range);
/// serverGroupRange, with the overview of overviewLow..overviewHigh asked for
/// in the same round trip (nntpGroupWithOverview): the window the scan
/// expects to read first. serverOverview then gives it without asking again.
ServerAnswer serverGroupRange(const std::string& group, GroupRange& range, int64_t overviewLow,
                              int64_t overviewHigh);
/// The overview of the selected group from low to high, ascending.
ServerAnswer serverOverview(int64_t low, int64_t high, std::vector<OverviewEntry>& entries);
/// The heads of the selected group's articles, asked for together, each cut
/// to maxOctets and handed to `take` as it comes (nntpEachHead): a key that
/// stops the request leaves the heads taken before it taken.
ServerAnswer serverEachHead(const std::vector<int32_t>& numbers, std::size_t maxOctets,
                            const std::function<void(std::size_t, ArticleHead&)>& take);
/// The lowest number the selected group has from low to high (0: none);
/// Missing when the server cannot list a group's numbers (LISTGROUP).
ServerAnswer serverFirstArticle(int64_t low, int64_t high, int64_t& first);
/// The key (N, O or Q) that stopped the last request; 0 when none did. Taken once.
uint8_t takeStopKey();

/// The groups the server lists (LIST ACTIVE), sorted, each once; an alias
/// ("=" status, its articles filed in another group) is left out. A server
/// that refuses the list gives none, the reason in the sysop's log; one that
/// lists more than nntpmaxgroups gives the first of them, and says so there.
std::vector<std::string> serverGroups();
/// The same list with each group's numbers as LIST ACTIVE gave them.
std::vector<ActiveEntry> serverActiveEntries();

/// True when the server lists the group, not as an alias: LIST ACTIVE with
/// the name as its pattern, so the rest of the list is not sent; a server
/// that refuses a pattern is asked for the whole list (serverGroups) from
/// then on. False for a name that is not plain.
bool serverListsGroup(const std::string& group);

/// True when the site carries the group: its spool folder is there, or the
/// news server answers GROUP for it. False for a name that is not plain.
bool siteCarriesGroup(const std::string& group);

/// The highest article number a group holds now: its spool folder's, or the
/// server's (0 when the server has no such group).
int32_t groupHighestNumber(const std::string& group);

/// How the fetch of a row's article from the server went.
enum class ArticleFetch {
  Here,      ///< articlePath(row) names it
  Gone,      ///< the server no longer has it
  TooLarge,  ///< longer than the cap: passed over (the sysop's log says so)
  Stopped,   ///< a key cut the wait short (takeStopKey says which)
};
/// Fetches a row's article from the server, once per article.
ArticleFetch fetchRowArticle(int row);

/// The path of the file that holds a row's article: the spool file, or a
/// private file (unnamed on disk, gone when the program ends) holding the
/// article as the server sent it, fetched once per article. Empty when the
/// server does not give the article.
std::string articlePath(int row);

/// An article fetched by its Message-ID, held in a private file of its own
/// (unnamed on disk) until closeLookedUpArticle.
struct LookedUpArticle {
  ArticleFetch outcome = ArticleFetch::Stopped;  ///< Here when path names it
  int fd = -1;                                   ///< the file; -1: none
  std::string path;                              ///< the file's path, as articlePath gives one
};
/// ARTICLE <id> on the run's connection (opened first when it is not open);
/// messageId as parseMessageId gives it. Gone when the server has none; a
/// failing server ends the run as a row's fetch does.
LookedUpArticle serverArticleById(const std::string& messageId);
/// Closes a looked-up article's file (nothing for one that was not had).
void closeLookedUpArticle(LookedUpArticle& article);

/// At start-up: a log line and a notice when a login would go to the news
/// server in clear (no TLS, not this machine), unless nntpplainauth says yes.
void warnOfPlainLogin();

/// Posts an article on the run's connection (opened first when it is not
/// open). Unlike reading, a failure does not end the run: false, with the
/// server's answer or the link's fault in `problem`; a connection lost on
/// the way is opened again when next needed. A signal recorded meanwhile
/// ends the run as it does while reading.
bool serverPost(const std::vector<std::string>& lines, std::string& problem);

/// Ends the session with the server, if one is open.
void closeNewsSource();

/// Ends the run for a server that failed: the reason to the sysop's log, the
/// caller's line to the screen, the input/output error code.
[[noreturn]] void newsServerFailed(const std::string& reason);
