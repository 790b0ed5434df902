// A reader's session with an NNTP server (RFC 3977, AUTHINFO of RFC 4643):
// connect (CAPABILITIES sent with the connection; reader mode only where the
// server's capabilities ask for it) and log in, the list of groups, select a
// group (with the overview of its first window in the same write), the
// overview of a range, the heads of
// many articles in one pipelined exchange, one whole article, the first
// article of a range, and QUIT. A read of one article that meets a dropped
// connection reconnects once. Every reply must end within the link's
// timeout from its request, and a reply's lines and octets are capped: a
// server that passes a cap or a deadline loses the connection. The session
// record itself is in news/nntp_exchange.h, with the plumbing below these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "news/news_address.h"
#include "news/news_link.h"
#include "news/nntp_exchange.h"
#include "news/nntp_reply.h"

/// Most octets of an article taken: a longer one is refused.
inline constexpr std::size_t MaxArticleOctets = 16 * 1024 * 1024;

/// How a request went.
enum class NntpResult {
  Ok,        ///< done
  Missing,   ///< the server has no such group or article
  Failed,    ///< the connection failed, the server refused, or its reply cannot be trusted
  TooLarge,  ///< the reply passed its cap: what came before it is kept, the connection closed
};

/// Connects, reads the greeting, asks for reader mode and logs in when a user
/// is set. False, with session.problem, when any step fails.
bool nntpConnect(NntpSession& session, const NntpSettings& settings);

/// Selects a group and gives its range.
NntpResult nntpGroup(NntpSession& session, const std::string& group, GroupRange& range);

/// nntpGroup, with the overview of low..high (nntpOverview) asked for in the
/// same write: the window a caller reads first, had before a second round
/// trip. `read` says whether `entries` holds it, cut to the group's range
/// (its lines low to min(high, range.high)); not when the group was not
/// selected, a login came first, or the overview was refused (it is then
/// to be asked for as nntpOverview asks).
NntpResult nntpGroupWithOverview(NntpSession& session, const std::string& group, GroupRange& range,
                                 int64_t low, int64_t high, std::vector<OverviewEntry>& entries,
                                 bool& read);

/// The overview lines of the selected group from low to high, in ascending
/// number order, each number once; lines that cannot be parsed, or whose
/// number lies outside the range, are passed over. False when it fails, or
/// the block has more lines than the range has numbers.
bool nntpOverview(NntpSession& session, int64_t low, int64_t high,
                  std::vector<OverviewEntry>& entries);

/// The groups the server lists (LIST ACTIVE) in the order it sends them,
/// only those the wildmat matches when one is given (LIST ACTIVE <wildmat>);
/// lines that cannot be parsed are passed over. TooLarge when the list has
/// more than maxLines lines (entries holds the first maxLines).
NntpResult nntpListActive(NntpSession& session, std::size_t maxLines,
                          std::vector<ActiveEntry>& entries, const std::string& wildmat = "");

/// The lowest number of an article the selected group has from low to high
/// (LISTGROUP with a range), 0 when it has none. Missing when the server
/// does not know LISTGROUP; the session stays usable then.
NntpResult nntpFirstArticle(NntpSession& session, int64_t low, int64_t high, int64_t& first);

/// The head of one article as the server stores it.
struct ArticleHead {
  bool found = false;  ///< the server sent it
  std::string bytes;   ///< the head's first octets, lines ended by CR LF, then the empty line
};

/// The heads of the selected group's articles, asked for in one pipelined
/// write and answered in order, each cut to its first maxOctets and handed
/// to `take` with its index as soon as it is read (so a caller acts on each
/// while the rest come; a head the server lacks comes with found false).
/// Each reply must end within the link's timeout from the end of the one
/// before it. False when it fails.
bool nntpEachHead(NntpSession& session, const std::vector<int32_t>& numbers, std::size_t maxOctets,
                  const std::function<void(std::size_t, ArticleHead&)>& take);

/// The heads of the selected group's articles (nntpEachHead), gathered.
/// False when it fails.
bool nntpHeads(NntpSession& session, const std::vector<int32_t>& numbers, std::size_t maxOctets,
               std::vector<ArticleHead>& heads);

/// The whole article `number` of the selected group as the server sends it:
/// every line ended by CR LF, dot-stuffed, and the closing "." line. A failed
/// connection is opened again once (the group selected anew) and the article
/// asked for again. TooLarge, the connection closed, for an article longer
/// than MaxArticleOctets.
NntpResult nntpArticle(NntpSession& session, int32_t number, std::string& wireText);

/// The whole article of that Message-ID ("<left@right>", as parseMessageId
/// gives it), as nntpArticle gives one, the group selected or not. Missing
/// when the server has none, and, unsent, for a text that is not a
/// well-formed Message-ID (session.problem says why).
NntpResult nntpArticleById(NntpSession& session, const std::string& messageId,
                           std::string& wireText);

/// Posts an article (POST, RFC 3977 section 6.3.1): `lines` are its header
/// lines, an empty line and its body, without line ends; they are sent
/// dot-stuffed, each ended by CR LF. A login is made when the server asks
/// for one. Failed, with the server's answer (or the link's fault) in
/// session.problem, when posting is refused (440), the article is refused
/// (441) or the link fails; the connection stays open after a refusal.
NntpResult nntpPost(NntpSession& session, const std::vector<std::string>& lines);
/// Sends QUIT (its reply not waited for long) and closes the connection.
void nntpQuit(NntpSession& session);
