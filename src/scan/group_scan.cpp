// The group scan: one pass over the group directory's listing keeps the
// lowest-numbered entries above the last-read number (new_entries.h); they
// are then examined in ascending number order until the table is full. Only
// when the kill file or the cross-post rule passed over so many of them that
// the table still has room, and the listing held more, is the directory
// listed again for the entries after the last one examined. Keys are looked
// for, and the progress marks written out, by time (see ScanState).
#include "scan/group_scan.h"

#include <chrono>
#include <cstdint>

#include "base/string_utils.h"
#include "platform/dir_search.h"
#include "scan/article_date.h"
#include "scan/article_header.h"
#include "scan/article_table.h"
#include "scan/new_entries.h"
#include "state/join_file.h"
#include "state/kill_file.h"
#include "terminal/terminal.h"

namespace {

/// What the headers of one new article gave.
struct ScannedArticle {
  std::string subject;
  std::string from;
  int16_t depth = 0;
  ShortString<8> dateKey;
};

using ScanClock = std::chrono::steady_clock;

/// Least time between two looks for a waiting key: a key acts within a
/// millisecond of the entry at which it would act if every entry looked.
constexpr auto KeyLookInterval = std::chrono::milliseconds(1);
/// Least time between two writes of the progress marks: each write to a
/// pseudo-terminal wakes its kernel worker, and no eye follows faster.
constexpr auto ProgressInterval = std::chrono::milliseconds(20);

/// The working record of one scan.
struct ScanState {
  ScanResult result = ScanResult::Kept;  ///< Skip after N, Quit after Q
  bool stopScan = false;                 ///< O: keep the rows collected so far
  ScanClock::time_point lastLook;        ///< when a key was last looked for
  ScanClock::time_point lastFlush;       ///< when the progress marks were last written out
  DirSearch search;                      ///< the listing, open while its entries are read
};

/// True while no key has cut the scan short.
bool scanning(const ScanState& state) {
  return state.result == ScanResult::Kept && !state.stopScan;
}

/// Acts on a key waiting between entries: N leaves the group, O stops the
/// scan, Q leaves the group and ends the run. Other keys are read and ignored.
/// Looks only when a millisecond has passed since the last look, unless
/// `always`.
void checkScanKey(ScanState& state, bool always = false) {
  const ScanClock::time_point now = ScanClock::now();
  if (!always && now - state.lastLook < KeyLookInterval) return;
  state.lastLook = now;
  if (!termKeyReady()) return;
  uint8_t key = termReadKey();
  if (key == 'N') {
    state.result = ScanResult::Skip;
  } else if (key == 'O') {
    state.stopScan = true;
  } else if (key == 'Q') {
    state.result = ScanResult::Quit;
  }
}

/// Subject with every leading "Re: " removed, counting them into depth.
std::string withoutRePrefixes(std::string subject, int16_t& depth) {
  depth = 0;
  while (subject.compare(0, 4, "Re: ") == 0) {
    ++depth;
    subject.erase(0, 4);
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
  articleTable.sizeKb[r] = static_cast<int16_t>((size + 1023) / 1024);
  articleTable.threadDepth[r] = article.depth;
  articleDateKey(r) = article.dateKey;
  if (entry.number > articleTable.highestCollected) articleTable.highestCollected = entry.number;
}

/// Reads, judges and, when kept, stores one new article. An article that
/// cannot be read, or is not a regular file, is passed over without a
/// progress mark. It is opened by its name in the listed directory, and its
/// size comes from the fstat of that open, so an entry costs no stat of its
/// own; its head is read once and gone through once for all its headers.
void scanEntry(ScanState& state, const NewEntry& entry) {
  const std::string name = entry.name.str();
  const std::string path = articleTable.groupDir + articleTable.groupDirSuffix + name;
  if (!loadHeadAt(searchDirFd(state.search), name, path)) return;
  const int64_t size = headerCache.fileSize;
  const ScanHeaders headers = scanHeadersOfCachedHead();
  ScannedArticle article;
  article.subject = headers.subject;
  article.from = headers.from;
  const std::string& newsgroups = headers.newsgroups;

  bool keep = !article.subject.empty() && !isKilledSubject(article.subject) &&
              !isKilledAuthor(article.from);
  const char* mark = keep ? "" : "k";
  if (keep && crossPostedElsewhere(newsgroups)) {
    keep = false;
    mark = "s";
  }
  if (keep) {
    // The row's subject is the header cut to 70, then stripped of "Re: ".
    ShortString<70> cut;
    cut.assign(article.subject);
    article.subject = withoutRePrefixes(cut.str(), article.depth);
    depthFromReferences(headers.references, article.depth);
    article.dateKey = dateKeyOf(headers.date);
  }
  termWrite(entry.name.view(), mark, " ");
  if (keep) appendRow(entry, size, article);
  const ScanClock::time_point now = ScanClock::now();
  if (now - state.lastFlush >= ProgressInterval) {
    termFlush();
    state.lastFlush = now;
  }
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
  while (found && scanning(state)) {
    checkScanKey(state);
    const int32_t number = fileNameNumber(entry.name);
    if (scanning(state) && number > joinState.lastRead) offerEntry(newEntries, number, entry.name);
    found = findNext(state.search, entry);
  }
  if (scanning(state)) checkScanKey(state, true);
  finishListing(newEntries);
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
  articleTable.highestCollected = 0;
  ScanState state;
  state.lastLook = state.lastFlush = ScanClock::now();
  clearResumePoint(newEntries);
  bool listAgain = true;
  while (listAgain) {
    listNewEntries(state);
    int i = 0;
    while (i < newEntries.count && articleTable.count < MaxArticles && scanning(state)) {
      checkScanKey(state);
      if (scanning(state)) scanEntry(state, newEntries.entries[i++]);
    }
    listAgain = i == newEntries.count && newEntries.leftOut && articleTable.count < MaxArticles &&
                scanning(state);
    if (listAgain) resumeAfter(newEntries, newEntries.entries[i - 1]);
  }
  closeSearch(state.search);
  if (articleTable.count > 0)
    termNewLine();
  else
    termWriteLn("no new articles");
  return state.result;
}
