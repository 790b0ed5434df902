// Where the articles of the group being read come from: its spool directory,
// or the news server the site names (NNTPSERVER or nntpserver), reached over
// one connection for the whole run, opened at the first group. A server that
// cannot be reached, refuses the login or drops the connection ends the run:
// one line for the caller, the reason in the sysop's log, the join file as
// it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "news/nntp_reply.h"
#include "news/nntp_session.h"

/// The line the caller sees when the news server fails.
inline constexpr const char* NewsServerDownLine = "news server not available - try again later";

/// True when the site reads news from a server rather than the spool.
bool newsFromServer();

/// Selects a group on the server (connecting first when not connected yet);
/// false when the server has no such group, or the name is not a plain
/// Usenet name (isPlainGroupName), which is never sent.
bool serverGroupRange(const std::string& group, GroupRange& range);
/// The overview of the selected group from low to high, ascending.
std::vector<OverviewEntry> serverOverview(int64_t low, int64_t high);
/// The heads of the selected group's articles, each cut to maxOctets.
std::vector<ArticleHead> serverHeads(const std::vector<int32_t>& numbers, std::size_t maxOctets);

/// The groups the server lists (LIST ACTIVE), sorted, each once; an alias
/// ("=" status, its articles filed in another group) is left out. A server
/// that refuses the list gives none, the reason in the sysop's log.
std::vector<std::string> serverGroups();

/// The highest article number a group holds now: its spool folder's, or the
/// server's (0 when the server has no such group).
int32_t groupHighestNumber(const std::string& group);

/// The path of the file that holds a row's article: the spool file, or a
/// private file (unnamed on disk, gone when the program ends) holding the
/// article as the server sent it, fetched once per article. Empty when the
/// server no longer has the article.
std::string articlePath(int row);

/// Ends the session with the server, if one is open.
void closeNewsSource();

/// Ends the run for a server that failed: the reason to the sysop's log, the
/// caller's line to the screen, the input/output error code.
[[noreturn]] void newsServerFailed(const std::string& reason);
