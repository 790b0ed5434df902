// The group scan: one pass over the group directory's listing keeps the
// lowest-numbered entries above the last-read number (new_entries.h); they
// are then examined in ascending number order until the table is full. Only
// when the kill file or the cross-post rule passed over so many of them that
// the table still has room, and the listing held more, is the directory
// listed again for the entries after the last one examined.
#include "scan/group_scan.h"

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

/// Reads, judges and, when kept, stores one new article. An article that
/// cannot be read, or is not a regular file (the header reader opens only
/// those), is passed over without a progress mark. Its size comes from the
/// same open, so an entry costs no stat of its own.
void scanEntry(const NewEntry& entry) {
  std::string path = articleTable.groupDir + articleTable.groupDirSuffix + entry.name.str();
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
  clearResumePoint(newEntries);
  bool listAgain = true;
  while (listAgain) {
    listNewEntries(result, stopScan);
    int i = 0;
    while (i < newEntries.count && articleTable.count < MaxArticles && result == ScanResult::Kept &&
           !stopScan) {
      checkScanKey(result, stopScan);
      if (result == ScanResult::Kept && !stopScan) scanEntry(newEntries.entries[i++]);
    }
    listAgain = i == newEntries.count && newEntries.leftOut && articleTable.count < MaxArticles &&
                result == ScanResult::Kept && !stopScan;
    if (listAgain) resumeAfter(newEntries, newEntries.entries[i - 1]);
  }
  if (articleTable.count > 0)
    termNewLine();
  else
    termWriteLn("no new articles");
  return result;
}
