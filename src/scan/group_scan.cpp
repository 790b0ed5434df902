// The group scan: one pass over the group directory's listing keeps the
// lowest-numbered entries above the last-read number (new_entries.h); they
// are then examined in ascending number order until the table is full. Only
// when the kill file or the cross-post rule passed over so many of them that
// the table still has room, and the listing held more, is the directory
// listed again for the entries after the last one examined.
//
// A group read from a news server is scanned the same way: the overview of
// the numbers above the last-read one (a window of numbers to a command)
// lists the articles there are, in ascending order, with their sizes; their
// heads, asked for together, are read as a spool file's first bytes are, so
// that the marks, the kill and cross-post rules and the rows come out as
// they do from INN's own spool files. An article the server no longer has
// is passed over as a vanished file is.
#include "scan/group_scan.h"

#include <algorithm>
#include <cstdint>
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

/// What the headers of one new article gave.
struct ScannedArticle {
  std::string subject;
  std::string shownSubject;  ///< the whole subject as the screen shows it
  std::string from;
  int16_t depth = 0;
  ShortString<8> dateKey;
};

/// Acts on a key waiting between entries: N leaves the group, O stops the
/// scan, Q leaves the group and ends the run. Other keys are read and ignored.
void checkScanKey(ScanResult& result, bool& stopScan) {
  if (!termKeyReady()) return;
  uint8_t key = termReadKey();
  if (key == 'N') {
    result = ScanResult::Skip;
  } else if (key == 'O') {
    stopScan = true;
  } else if (key == 'Q') {
    result = ScanResult::Quit;
  }
}

/// Subject with every leading "Re: " removed, counting them into depth.
std::string withoutRePrefixes(std::string subject, int16_t& depth) {
  depth = 0;
  while (hasReplyPrefix(subject)) {
    ++depth;
    subject = stripOneRe(subject);
  }
  return subject;
}

/// The entries the listing keeps: a large record, so it lives in static storage.
NewEntryList newEntries;

/// Appends one row for a kept article.
void appendRow(const NewEntry& entry, int64_t size, const ScannedArticle& article) {
  int r = articleTable.count + 1;
  articleTable.count = static_cast<int16_t>(r);
  articleFileName(r).assign(entry.name.view());
  articleTable.subject[r].assign(article.subject);
  articleAuthor(r) = authorText(article.from);
  articleTable.subjectShown[r] = article.shownSubject;
  articleTable.authorShown[r] = authorShownText(article.from, termCharset());
  articleTable.sizeKb[r] = static_cast<int16_t>((size + 1023) / 1024);
  articleTable.threadDepth[r] = article.depth;
  articleDateKey(r) = article.dateKey;
  if (entry.number > articleTable.highestCollected) articleTable.highestCollected = entry.number;
}

/// Reads, judges and, when kept, stores one new article whose header bytes
/// are at `path` (or cached under it). An article that cannot be read, or is
/// not a regular file (the header reader opens only those), is passed over
/// without a progress mark. Its size comes from the same open, so an entry
/// costs no stat of its own.
void scanEntry(const NewEntry& entry, const std::string& path) {
  ScannedArticle article;
  article.subject = findHeader(path, "subject:");
  bool unreadable = lastHeaderReadFailed();
  const int64_t size = headerCache.fileSize;
  article.from = findHeader(path, "from:");
  unreadable = unreadable || lastHeaderReadFailed();
  std::string newsgroups = findHeader(path, "newsgroups:");
  if (unreadable || lastHeaderReadFailed()) return;

  bool keep = !article.subject.empty() && !isKilledSubject(article.subject) &&
              !isKilledAuthor(article.from);
  const char* mark = keep ? "" : "k";
  if (keep && crossPostedElsewhere(newsgroups)) {
    keep = false;
    mark = "s";
  }
  if (keep) {
    // The row's subject is the header cut to 70, then stripped of "Re: ".
    // What the screen shows is decoded from the whole header, as an
    // encoded subject is longer than the text it shows.
    int16_t shownDepth = 0;
    article.shownSubject =
        decodeHeaderValue(withoutRePrefixes(article.subject, shownDepth), termCharset());
    ShortString<70> cut;
    cut.assign(article.subject);
    article.subject = withoutRePrefixes(cut.str(), article.depth);
    referencesDepth(path, article.depth);
    if (lastHeaderReadFailed()) return;
    std::string date = findHeader(path, "date:");
    if (lastHeaderReadFailed()) return;
    article.dateKey = dateKeyOf(date);
  }
  termWrite(entry.name.view(), mark, " ");
  if (keep) appendRow(entry, size, article);
}

/// Lists the group's directory into newEntries, with the entries above the
/// last-read number, looking for a key at each entry; a key that leaves the
/// group or stops the scan ends the listing.
void listNewEntries(ScanResult& result, bool& stopScan) {
  startListing(newEntries);
  DirSearch search;
  DirEntry entry;
  bool found =
      findFirst(search, articleTable.groupDir + articleTable.groupDirSuffix + "*.*", entry);
  while (found && result == ScanResult::Kept && !stopScan) {
    checkScanKey(result, stopScan);
    const int32_t number = fileNameNumber(entry.name);
    if (result == ScanResult::Kept && !stopScan && number > joinState.lastRead)
      offerEntry(newEntries, number, entry.name);
    found = findNext(search, entry);
  }
  closeSearch(search);
  finishListing(newEntries);
}

/// Numbers one overview command covers.
constexpr int64_t OverviewWindow = 1000;
/// Heads asked for together.
constexpr std::size_t ServerHeadBatch = 64;
/// An article as the news source keeps it is the octets the overview counts
/// and its closing "." line: the size a wire-format spool file has.
constexpr int64_t ClosingLineOctets = 3;

/// Examines the overview entries of one window, HeadBatch heads at a time,
/// until the table is full or a key ends the scan.
void scanServerEntries(const std::vector<OverviewEntry>& entries, ScanResult& result, bool& stopScan) {
  std::size_t first = 0;
  while (first < entries.size() && articleTable.count < MaxArticles && result == ScanResult::Kept &&
         !stopScan) {
    const std::size_t last = std::min(entries.size(), first + ServerHeadBatch);
    std::vector<int32_t> numbers;
    for (std::size_t i = first; i < last; ++i) numbers.push_back(entries[i].number);
    const std::vector<ArticleHead> heads = serverHeads(numbers, HeaderBufferSize);
    for (std::size_t i = first; i < last && articleTable.count < MaxArticles &&
                                result == ScanResult::Kept && !stopScan;
         ++i) {
      checkScanKey(result, stopScan);
      if (result != ScanResult::Kept || stopScan || !heads[i - first].found) continue;
      NewEntry entry;
      entry.number = entries[i].number;
      entry.name.assign(std::to_string(entries[i].number));
      const std::string key = "news:" + articleTable.group + "/" + entry.name.str();
      cacheHeaderBytes(key, heads[i - first].bytes, entries[i].bytes + ClosingLineOctets);
      scanEntry(entry, key);
    }
    first = last;
  }
}

/// The scan of a group on the news server; a group the server does not
/// have has no new articles.
void scanServerGroup(ScanResult& result, bool& stopScan) {
  GroupRange range;
  if (!serverGroupRange(articleTable.group, range)) {
    termSysopLog("group " + articleTable.group + ": not on the news server");
    return;
  }
  int64_t next = std::max<int64_t>(range.low, static_cast<int64_t>(joinState.lastRead) + 1);
  while (next <= range.high && articleTable.count < MaxArticles && result == ScanResult::Kept &&
         !stopScan) {
    const int64_t high = std::min(range.high, next + OverviewWindow - 1);
    scanServerEntries(serverOverview(next, high), result, stopScan);
    next = high + 1;
  }
}

/// Lists the spool directory and examines the lowest new entries, listing
/// again when the kill and cross-post rules left the table room.
void scanSpoolGroup(ScanResult& result, bool& stopScan) {
  clearResumePoint(newEntries);
  bool listAgain = true;
  while (listAgain) {
    listNewEntries(result, stopScan);
    int i = 0;
    while (i < newEntries.count && articleTable.count < MaxArticles && result == ScanResult::Kept &&
           !stopScan) {
      checkScanKey(result, stopScan);
      if (result == ScanResult::Kept && !stopScan) {
        const NewEntry& entry = newEntries.entries[i++];
        scanEntry(entry, articleTable.groupDir + articleTable.groupDirSuffix + entry.name.str());
      }
    }
    listAgain = i == newEntries.count && newEntries.leftOut && articleTable.count < MaxArticles &&
                result == ScanResult::Kept && !stopScan;
    if (listAgain) resumeAfter(newEntries, newEntries.entries[i - 1]);
  }
}

}  // namespace

bool crossPostedElsewhere(const std::string& newsgroups) {
  const std::string& currentGroup = articleTable.group;
  if (currentGroup == "control") return false;
  std::string list = cutText("," + newsgroups + ",");
  for (int i = 1; i < joinState.joinedGroupCount; ++i) {
    std::string_view group = joinState.joinedGroups[i].view();
    if (group == "news.answers") continue;
    std::string needle = "," + std::string(group) + ",";
    if (list.find(needle) != std::string::npos) return group != currentGroup;
  }
  return false;
}

ScanResult scanGroup() {
  ScanResult result = ScanResult::Kept;
  bool stopScan = false;
  articleTable.highestCollected = 0;
  if (newsFromServer())
    scanServerGroup(result, stopScan);
  else
    scanSpoolGroup(result, stopScan);
  if (articleTable.count > 0)
    termNewLine();
  else
    termWriteLn("no new articles");
  return result;
}
