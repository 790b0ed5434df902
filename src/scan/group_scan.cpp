// The group scan: one pass over the group directory's listing keeps the
// lowest-numbered entries above the last-read number (new_entries.h); they
// are then examined in ascending number order until the table is full. Only
// when the kill file or the cross-post rule passed over so many of them that
// the table still has room, and the listing held more, is the directory
// listed again for the entries after the last one examined.
//
// A group read from a news server is scanned the same way: the overview of
// the numbers above the last-read one (a window of numbers to a command)
// lists the articles there are, in ascending order, with their sizes; the
// heads the table has room for, asked for together and judged as each
// comes, are read as a spool file's first bytes are, so
// that the marks, the kill and cross-post rules and the rows come out as
// they do from INN's own spool files. An article the server no longer has
// is passed over as a vanished file is. After a few empty windows in a row
// the server is asked where the next article is (LISTGROUP of the rest of
// the range), so a long gap, or a range the server lies about, costs a few
// commands rather than one for every thousand numbers.
//
// Keys are looked for, and the progress marks written out, by time (see
// ScanState).
#include "scan/group_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/string_utils.h"
#include "platform/dir_search.h"
#include "scan/article_date.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "scan/new_entries.h"
#include "scan/news_source.h"
#include "state/join_file.h"
#include "state/kill_file.h"
#include "terminal/terminal.h"
#include "text/encoded_words.h"

namespace {

using ScanClock = std::chrono::steady_clock;

/// Least time between two looks for a waiting key: a key acts within a
/// millisecond of the entry at which it would act if every entry looked.
constexpr auto KeyLookInterval = std::chrono::milliseconds(1);
/// Least time between two writes of the progress marks: each write to a
/// pseudo-terminal wakes its kernel worker, and no eye follows faster.
constexpr auto ProgressInterval = std::chrono::milliseconds(20);
/// Listing entries between two reads of the clock (each read costs about as
/// much as taking an entry): the listing gives 16 entries in a few
/// microseconds, so a key still acts within a millisecond of its time.
constexpr int ListingEntriesPerLook = 16;

/// The working record of one scan.
struct ScanState {
  ReadPosition position;                 ///< where the reading starts: above its lastRead
  JoinedGroups joined;                   ///< the joined groups, for the cross-post rule
  ScanResult result = ScanResult::Kept;  ///< Skip after N, Quit after Q
  bool stopScan = false;                 ///< O: keep the rows collected so far
  ScanClock::time_point now;             ///< the clock at the last checkScanKey
  ScanClock::time_point lastLook;        ///< when a key was last looked for
  ScanClock::time_point lastFlush;       ///< when the progress marks were last written out
  DirSearch search;                      ///< the spool listing, open while its entries are read
  std::string path;  ///< the full name of the entry being read, its text kept between entries
  int32_t highestListed = 0;  ///< the highest article number the spool listing found
};

/// True while no key has cut the scan short.
bool scanning(const ScanState& state) {
  return state.result == ScanResult::Kept && !state.stopScan;
}

/// Acts on a scan key: N leaves the group, O stops the scan, Q leaves the
/// group and ends the run. Other keys are ignored.
void actOnScanKey(ScanState& state, uint8_t key) {
  if (key == 'N') {
    state.result = ScanResult::Skip;
  } else if (key == 'O') {
    state.stopScan = true;
  } else if (key == 'Q') {
    state.result = ScanResult::Quit;
  }
}

/// Acts on a key waiting between entries (actOnScanKey). Looks only when a
/// millisecond has passed since the last look, unless `always`.
void checkScanKey(ScanState& state, bool always = false) {
  state.now = ScanClock::now();
  if (!always && state.now - state.lastLook < KeyLookInterval) return;
  state.lastLook = state.now;
  if (termKeyReady()) actOnScanKey(state, termReadKey());
}

/// A request to the server that a key cut short: the key acts. True when
/// the request was answered.
bool answered(ScanState& state, ServerAnswer answer) {
  if (answer == ServerAnswer::Stopped) actOnScanKey(state, takeStopKey());
  return answer != ServerAnswer::Stopped;
}

/// Subject with every leading "Re: " removed, counting them into depth.
std::string_view withoutRePrefixes(std::string_view subject, int16_t& depth) {
  depth = 0;
  while (hasReplyPrefix(subject)) {
    ++depth;
    subject.remove_prefix(ReplyPrefix.size());
  }
  return subject;
}

/// True when list holds ",group," : the group as one comma-separated name.
/// Each kept article is looked up against every joined group, so the name
/// is matched in place rather than built into a needle.
bool holdsBetweenCommas(std::string_view list, std::string_view group) {
  for (std::size_t at = list.find(group); at != std::string_view::npos;
       at = list.find(group, at + 1)) {
    const std::size_t end = at + group.size();
    if (at > 0 && list[at - 1] == ',' && end < list.size() && list[end] == ',') return true;
  }
  return false;
}

/// The entries the listing keeps: a large record, so it lives in static storage.
NewEntryList newEntries;

/// Judges and, when kept, stores one new article whose head is the cached
/// one; its headers are found in one pass over it.
void scanCachedEntry(ScanState& state, const NewEntry& entry) {
  const int64_t size = headerCache.fileSize;
  const ScanHeaders headers = scanHeadersOfCachedHead();
  const std::string_view subject = headers.subject.view();
  const std::string_view from = headers.from.view();

  bool keep = !subject.empty() && !isKilledSubject(subject) && !isKilledAuthor(from);
  const char* mark = keep ? "" : "k";
  if (keep && crossPostedElsewhere(headers.newsgroups.view(), articleTable.group, state.joined)) {
    keep = false;
    mark = "s";
  }
  ArticleRow row;
  if (keep) {
    // The row's subject is the header cut to 70, then stripped of "Re: ".
    // What the screen shows is decoded from the whole header, as an
    // encoded subject is longer than the text it shows.
    int16_t shownDepth = 0;
    row.subjectShown = decodeHeaderValue(withoutRePrefixes(subject, shownDepth), termCharset());
    row.subject.assign(withoutRePrefixes(subject.substr(0, 70), row.threadDepth));
    depthFromReferences(headers.references.view(), row.threadDepth);
    row.dateKey = dateKeyOf(headers.date.view());
    row.fileName.assign(entry.name.view());
    row.author = authorText(from);
    row.authorShown = authorShownText(from, termCharset());
    row.sizeKb = static_cast<int16_t>((size + 1023) / 1024);
    row.messageId = trimBoth(headers.messageId.view());
  }
  // The progress mark, "name", "namek" or "names" and a blank, in one write.
  ShortString<16> progress;
  progress.assign(entry.name.view());
  progress.append(mark);
  progress.append(" ");
  termWriteText(progress.view());
  if (keep) appendArticleRow(row, entry.number);
  // The clock as the key look before this entry read it.
  if (state.now - state.lastFlush >= ProgressInterval) {
    termFlush();
    state.lastFlush = state.now;
  }
}

/// Reads, judges and, when kept, stores one new entry of the spool listing.
/// An article that cannot be read, or is not a regular file, is passed over
/// without a progress mark. It is opened by its name in the listed
/// directory, and its size comes from the fstat of that open, so an entry
/// costs no stat of its own.
void scanSpoolEntry(ScanState& state, const NewEntry& entry) {
  char name[sizeof entry.name.chars + 1];
  std::memcpy(name, entry.name.chars, entry.name.length);
  name[entry.name.length] = '\0';
  state.path.assign(articleTable.groupDir).append(articleTable.groupDirSuffix);
  state.path.append(entry.name.view());
  if (loadHeadAt(searchDirFd(state.search), name, state.path)) scanCachedEntry(state, entry);
}

/// Lists the group's directory into newEntries, with the entries above the
/// last-read number, looking for a key meanwhile and once at its end; a key
/// that leaves the group or stops the scan ends the listing. The directory
/// stays open for the reading of the entries.
void listNewEntries(ScanState& state) {
  startListing(newEntries);
  closeSearch(state.search);
  state.search.keepOpen = true;
  DirEntry entry;
  bool found =
      findFirst(state.search, articleTable.groupDir + articleTable.groupDirSuffix + "*.*", entry);
  for (int sinceLook = 0; found && scanning(state); ++sinceLook) {
    if (sinceLook == ListingEntriesPerLook) {
      checkScanKey(state);
      sinceLook = 0;
    }
    const int32_t number = fileNameNumber(entry.name);
    state.highestListed = maxInt(state.highestListed, number);
    if (scanning(state) && number > state.position.lastRead)
      offerEntry(newEntries, number, entry.name);
    found = findNext(state.search, entry);
  }
  if (scanning(state)) checkScanKey(state, true);
  finishListing(newEntries);
}

/// A group whose highest article is below the join file's number was made
/// anew (removed and created again, its numbers starting over): the sysop's
/// log and the caller are told, and the group is read from its start. True
/// when it was.
bool restartIfRenumbered(ScanState& state, int32_t highestArticle) {
  if (highestArticle <= 0 || highestArticle >= state.position.lastRead) return false;
  termSysopLog("group " + articleTable.group + ": renumbered - highest article " +
               intToText(highestArticle) + " is below the join file's " +
               intToText(state.position.lastRead));
  termWriteLn("this group was renumbered - reading from its start");
  state.position = restartedReadPosition(highestArticle);
  return true;
}

/// Fewest numbers one overview command covers: a window is the table's
/// room, but a nearly full table still takes a useful step.
constexpr int64_t LeastOverviewWindow = 50;
/// An article as the news source keeps it is the octets the overview counts
/// and its closing "." line: the size a wire-format spool file has.
constexpr int64_t ClosingLineOctets = 3;

/// Numbers the next overview command covers: as many as the table has room
/// for, since a group's numbers are mostly dense.
int64_t overviewWindow() {
  return std::max<int64_t>(LeastOverviewWindow, MaxArticles - articleTable.count);
}

/// Examines the overview entries of one window until the table is full or a
/// key ends the scan: the heads the table still has room for are asked for
/// together and judged as each comes, and again for the room the kill and
/// cross-post rules left.
void scanServerEntries(const std::vector<OverviewEntry>& entries, ScanState& state) {
  std::size_t first = 0;
  while (first < entries.size() && articleTable.count < MaxArticles && scanning(state)) {
    const std::size_t room = static_cast<std::size_t>(MaxArticles - articleTable.count);
    const std::size_t last = std::min(entries.size(), first + room);
    std::vector<int32_t> numbers;
    for (std::size_t i = first; i < last; ++i) numbers.push_back(entries[i].number);
    // A key while the heads come is the link's to read (its stop question
    // ends the request at once); one read here would leave the request
    // waiting for the rest of them.
    const auto take = [&](std::size_t index, ArticleHead& head) {
      state.now = ScanClock::now();
      if (!head.found || articleTable.count >= MaxArticles) return;
      const OverviewEntry& listed = entries[first + index];
      NewEntry entry;
      entry.number = listed.number;
      entry.name.assign(std::to_string(listed.number));
      const std::string key = "news:" + articleTable.group + "/" + entry.name.str();
      cacheHeaderBytes(key, head.bytes, listed.bytes + ClosingLineOctets);
      scanCachedEntry(state, entry);
    };
    if (!answered(state, serverEachHead(numbers, HeaderBufferSize, take))) return;
    first = last;
  }
}

/// Empty windows in a row walked before the server is asked where the next
/// article is: a group's numbers have gaps, seldom this long.
constexpr int EmptyWindowsWalked = 3;
/// Times the server may name an article its overview then does not have
/// before the rest of the range is given up (an article may expire between).
constexpr int ProbeMissesBorne = 3;

/// Where the walk of a server group's range stands.
struct RangeWalk {
  int64_t next = 0;      ///< the first number of the next window
  int64_t high = 0;      ///< the range's highest number
  int emptyWindows = 0;  ///< empty windows in a row since an article was seen
  int64_t walked = 0;    ///< the numbers those empty windows covered
  bool probed = false;   ///< next is the number the server named as the next article
  int probeMisses = 0;   ///< probed windows that came back empty
};

/// After a few empty windows, asks the server for the next article's number
/// and moves the walk there, so a range with a long gap (or a lying one) is
/// not walked a window at a time. False when the walk ends here: no article
/// is left, a key cut the request short, or the server cannot say (the
/// sysop's log says where the walk stopped).
bool skipEmptyNumbers(ScanState& state, RangeWalk& walk) {
  if (walk.emptyWindows < EmptyWindowsWalked) return true;
  int64_t first = 0;
  const ServerAnswer answer = serverFirstArticle(walk.next, walk.high, first);
  if (!answered(state, answer)) return false;
  if (answer == ServerAnswer::Missing) {
    termSysopLog("group " + articleTable.group + ": no articles in " + std::to_string(walk.walked) +
                 " numbers before " + std::to_string(walk.next) +
                 ", and the server cannot list the rest (to " + std::to_string(walk.high) +
                 "): it is not read");
    return false;
  }
  if (first == 0) return false;
  walk.next = first;
  walk.probed = true;
  return true;
}

/// The scan of a group on the news server; a group the server does not
/// have has no new articles. Keys act between windows too.
void scanServerGroup(ScanState& state) {
  GroupRange range;
  // The first window, after the join file's number, is asked for with the
  // group in one round trip; it is used where the range does start there.
  const int64_t firstNew = static_cast<int64_t>(state.position.lastRead) + 1;
  const ServerAnswer found =
      serverGroupRange(articleTable.group, range, firstNew, firstNew + overviewWindow() - 1);
  if (!answered(state, found)) return;
  if (found == ServerAnswer::Missing) {
    termSysopLog("group " + articleTable.group + ": not on the news server");
    return;
  }
  if (range.high >= range.low && range.high <= INT32_MAX)
    restartIfRenumbered(state, static_cast<int32_t>(range.high));
  RangeWalk walk;
  walk.next = std::max<int64_t>(range.low, static_cast<int64_t>(state.position.lastRead) + 1);
  walk.high = range.high;
  while (walk.next <= walk.high && articleTable.count < MaxArticles && scanning(state)) {
    if (!skipEmptyNumbers(state, walk)) return;
    const int64_t high = std::min(walk.high, walk.next + overviewWindow() - 1);
    std::vector<OverviewEntry> entries;
    if (!answered(state, serverOverview(walk.next, high, entries))) return;
    if (!entries.empty()) {
      walk.emptyWindows = 0;
      walk.walked = 0;
    } else if (walk.probed && ++walk.probeMisses >= ProbeMissesBorne) {
      termSysopLog("group " + articleTable.group + ": the server names articles from " +
                   std::to_string(walk.next) + " its overview does not have: the rest (to " +
                   std::to_string(walk.high) + ") is not read");
      return;
    } else {
      // A probed window that came back empty asks again at once.
      walk.emptyWindows = walk.probed ? EmptyWindowsWalked : walk.emptyWindows + 1;
      walk.walked += high - walk.next + 1;
    }
    walk.probed = false;
    scanServerEntries(entries, state);
    walk.next = high + 1;
    checkScanKey(state, true);
  }
}

/// Lists the spool directory and examines the lowest new entries, listing
/// again when the kill and cross-post rules left the table room.
void scanSpoolGroup(ScanState& state) {
  clearResumePoint(newEntries);
  bool listAgain = true;
  while (listAgain) {
    listNewEntries(state);
    if (newEntries.count == 0 && scanning(state) && restartIfRenumbered(state, state.highestListed))
      listNewEntries(state);
    int i = 0;
    while (i < newEntries.count && articleTable.count < MaxArticles && scanning(state)) {
      checkScanKey(state);
      if (scanning(state)) scanSpoolEntry(state, newEntries.entries[i++]);
    }
    listAgain = i == newEntries.count && newEntries.leftOut && articleTable.count < MaxArticles &&
                scanning(state);
    if (listAgain) resumeAfter(newEntries, newEntries.entries[i - 1]);
  }
  closeSearch(state.search);
}

}  // namespace

bool crossPostedElsewhere(std::string_view newsgroups, std::string_view currentGroup,
                          JoinedGroups joined) {
  if (currentGroup == "control") return false;
  // ",newsgroups," cut to MaxText, built in place.
  ShortString<MaxText> between;
  between.assign(",");
  between.append(newsgroups);
  between.append(",");
  const std::string_view list = between.view();
  // Every joined group but the last is compared.
  for (std::size_t i = 0; i + 1 < joined.size(); ++i) {
    std::string_view group = joined[i].view();
    if (group == "news.answers") continue;
    if (holdsBetweenCommas(list, group)) return group != currentGroup;
  }
  return false;
}

ScanOutcome scanGroup(int32_t lastRead, JoinedGroups joined) {
  startCollecting();
  ScanState state;
  state.position.lastRead = lastRead;
  state.joined = joined;
  state.now = state.lastLook = state.lastFlush = ScanClock::now();
  const int16_t before = articleTable.count;
  if (newsFromServer())
    scanServerGroup(state);
  else
    scanSpoolGroup(state);
  if (articleTable.count > 0)
    termNewLine();
  else
    termWriteLn("no new articles");
  return ScanOutcome{state.result, static_cast<int16_t>(articleTable.count - before),
                     state.position};
}
