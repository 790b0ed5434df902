// Thread ordering of the article table, as exchange sorts over 16-bit row
// numbers (for i, for j > i: exchange when the entry at j must go first)
// leave it, equal entries included, which the selection screen shows;
// exchangeOrder works that order out in O(n log n) instead of making the
// n(n - 1)/2 comparisons. The subjects and the date keys are each sorted
// once, to rank the rows; every later step compares integer ranks, which
// give exactly the answers the texts would. The rows themselves are moved
// once at the end.
#include "scan/article_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "scan/article_table.h"

namespace {

/// One index list of row numbers, entries 1..MaxArticles.
using IndexList = int16_t[MaxArticles + 1];

/// Row ranks under one ordering, entries 1..MaxArticles: a row that sorts
/// before another has the smaller rank, and rows that compare equal have the
/// same rank.
using RankList = int32_t[MaxArticles + 1];

/// The rows ranked by subject and by date key, and listed in two orders.
struct RowRanks {
  RankList bySubject;      ///< subject
  RankList byDateKey;      ///< dateKey
  IndexList subjectOrder;  ///< rows 1..n by subject, equal subjects in row order
  IndexList dateOrder;     ///< rows 1..n by dateKey, then subject
};

/// A row's text reduced for sorting: its first 8 bytes (zeros after its
/// end) as one big-endian number, then its length up to 9, then the row.
/// Ordered as these numbers, texts stand as std::string_view compares them
/// (unsigned bytes), equal texts in row order: with equal heads a text of at
/// most 8 bytes is the other's start padded with zeros, so the shorter one
/// is the smaller. Only texts longer than 8 bytes with one head are left for
/// the bytes after the head to order.
struct TextHead {
  uint64_t head;
  uint32_t lengthAndRow;  ///< min(length, 9) * 65536 + row
};

bool operator<(const TextHead& a, const TextHead& b) {
  return a.head < b.head || (a.head == b.head && a.lengthAndRow < b.lengthAndRow);
}

constexpr uint32_t LongText = 9u << 16;  ///< lengthAndRow's length part for more than 8 bytes

TextHead textHead(std::string_view text, int row) {
  uint64_t head = 0;
  if (text.size() >= 8) {
    // The first 8 bytes as one big-endian number: one load, its bytes turned.
    std::memcpy(&head, text.data(), 8);
    if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
  } else {
    for (std::size_t i = 0; i < 8; ++i)
      head = head << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  const uint32_t length = text.size() > 8 ? 9u : static_cast<uint32_t>(text.size());
  return {head, length << 16 | static_cast<uint32_t>(row)};
}

int16_t rowOf(const TextHead& text) { return static_cast<int16_t>(text.lengthAndRow & 0xffff); }
bool isLong(const TextHead& text) { return (text.lengthAndRow & 0xffff0000u) == LongText; }

/// Ranks rows 1..n by the texts textOf(row), 1 for the smallest, and lists
/// the rows in order of rank, equal ranks in row order.
template <typename TextOf>
void rankByText(RankList& rank, IndexList& order, int n, TextOf textOf) {
  TextHead texts[MaxArticles];
  for (int r = 1; r <= n; ++r) texts[r - 1] = textHead(textOf(r), r);
  std::sort(texts, texts + n);
  const auto tail = [&](const TextHead& text) { return textOf(rowOf(text)).substr(8); };
  // Each run of long texts with one head, ordered by their tails.
  for (int p = 0; p < n;) {
    int end = p + 1;
    if (isLong(texts[p]))
      while (end < n && texts[end].head == texts[p].head && isLong(texts[end])) ++end;
    if (end - p > 1)
      std::sort(texts + p, texts + end, [&](const TextHead& a, const TextHead& b) {
        const int byTail = tail(a).compare(tail(b));
        return byTail < 0 || (byTail == 0 && a.lengthAndRow < b.lengthAndRow);
      });
    p = end;
  }
  int32_t next = 0;
  for (int p = 0; p < n; ++p) {
    const TextHead& text = texts[p];
    if (p == 0) {
      next = 1;
    } else {
      const TextHead& before = texts[p - 1];
      const bool same = text.head == before.head &&
                        (text.lengthAndRow ^ before.lengthAndRow) >> 16 == 0 &&
                        (!isLong(text) || tail(text) == tail(before));
      if (!same) ++next;
    }
    rank[rowOf(text)] = next;
    order[p + 1] = rowOf(text);
  }
}

/// The subjects and the date keys are ranked once each; the date order then
/// comes from the subject order, stably counted out by date rank.
void rankAllRows(RowRanks& ranks, int n) {
  rankByText(ranks.bySubject, ranks.subjectOrder, n,
             [](int row) { return articleTable.subject[row].view(); });
  IndexList dateKeyOrder;  // not needed: dateOrder also orders by subject
  rankByText(ranks.byDateKey, dateKeyOrder, n, [](int row) { return articleDateKey(row).view(); });
  // rankStart[k]: the next place in dateOrder for date rank k.
  int16_t rankStart[MaxArticles + 2] = {};
  for (int r = 1; r <= n; ++r) ++rankStart[ranks.byDateKey[r] + 1];
  rankStart[1] = 1;
  for (int k = 2; k <= n + 1; ++k)
    rankStart[k] = static_cast<int16_t>(rankStart[k] + rankStart[k - 1]);
  for (int m = 1; m <= n; ++m) {
    const int16_t row = ranks.subjectOrder[m];
    ranks.dateOrder[rankStart[ranks.byDateKey[row]]++] = row;
  }
}

/// Counts over places 1..size: marks, their prefix sums, and the place of
/// the k-th mark, each in O(log size).
struct PlaceCounts {
  int16_t size = 0;               ///< places in use
  int16_t tree[MaxArticles + 1];  ///< Fenwick sums, entries 1..size
};

void clearCounts(PlaceCounts& counts, int size) {
  counts.size = static_cast<int16_t>(size);
  std::fill(counts.tree, counts.tree + size + 1, int16_t{0});
}

/// Every place marked once: each entry holds the length of its range.
void fillCounts(PlaceCounts& counts, int size) {
  counts.size = static_cast<int16_t>(size);
  for (int i = 1; i <= size; ++i) counts.tree[i] = static_cast<int16_t>(i & -i);
}

void addCount(PlaceCounts& counts, int place, int change) {
  for (int i = place; i <= counts.size; i += i & -i)
    counts.tree[i] = static_cast<int16_t>(counts.tree[i] + change);
}

/// Marks at places 1..place.
int countUpTo(const PlaceCounts& counts, int place) {
  int sum = 0;
  for (int i = place; i > 0; i -= i & -i) sum += counts.tree[i];
  return sum;
}

/// The place of the k-th mark (k from 1 to the number of marks).
int placeOfMark(const PlaceCounts& counts, int k) {
  int place = 0;
  int step = 1;
  while (step * 2 <= counts.size) step *= 2;
  for (; step > 0; step /= 2) {
    const int next = place + step;
    if (next <= counts.size && counts.tree[next] < k) {
      place = next;
      k -= counts.tree[next];
    }
  }
  return place + 1;
}

/// Gives positions s..e of list exactly the order that this exchange sort
/// leaves:
///   for i from s to e - 1, for j from i + 1 to e:
///     exchange the entries at i and j when key[list[i]] > key[list[j]]
/// but in O(n log n). The sorted order of the keys is plain; what takes
/// care is the order of equal keys, which the exchanges shuffle.
///
/// Take the entries of one key v, "E", and those of smaller keys, "L";
/// larger keys never change how E entries stand to each other. A pass over
/// i carries the smallest entry seen so far and leaves each entry it drops
/// where the next smaller one stood. While L entries remain, each pass takes
/// one L out of the range, and it moves an E entry only when the first entry
/// not larger than v is an E: that entry then takes the place of the first L
/// after it, passing over the E entries between. Reading
/// the E and L entries in their first order, E-blocks between the L's, the
/// E entries therefore end in the order this gives: Q := the E entries
/// before the first L; at each L in turn, when Q is not empty its first
/// entry goes to its end, then the E-block after that L joins Q's end. Once
/// no L remains, the E entries leave in Q's order.
///
/// Below, Q is worked out backwards, block by block from the last, on the
/// places 0 .. size - 1 of Q's final order read as a ring: the last block
/// joined Q just before its head, and each L turned the head one place on.
/// byKey holds the places 0..n-1 of the range by key, equal keys in place
/// order.
void exchangeOrderOf(IndexList& list, int s, int n, const int32_t* key, const int16_t* byKey) {
  // smallerBefore[m]: entries of smaller keys before the place byKey[m].
  int16_t smallerBefore[MaxArticles];
  int16_t finalPlace[MaxArticles];  // of byKey[m], within the range
  PlaceCounts seen;                 // places of the smaller keys' entries
  PlaceCounts ring;                 // places of Q not yet given to a block
  clearCounts(seen, n);
  for (int first = 0; first < n;) {
    const int32_t k = key[list[s + byKey[first]]];
    int end = first + 1;
    while (end < n && key[list[s + byKey[end]]] == k) ++end;
    const int size = end - first;
    if (size == 1) {
      finalPlace[first] = static_cast<int16_t>(first);
    } else {
      for (int m = first; m < end; ++m)
        smallerBefore[m] = static_cast<int16_t>(countUpTo(seen, byKey[m]));
      fillCounts(ring, size);
      int left = size;  // places of Q still free
      int head = 0;     // Q's head, counted among the free places
      // The L entries after the last block: all smaller ones but those before it.
      int turnsAfter = first - smallerBefore[end - 1];
      for (int blockEnd = end; blockEnd > first;) {
        int blockStart = blockEnd - 1;
        while (blockStart > first && smallerBefore[blockStart - 1] == smallerBefore[blockEnd - 1])
          --blockStart;
        head = ((head - turnsAfter) % left + left) % left;
        const int length = blockEnd - blockStart;
        const int from = ((head - length) % left + left) % left;
        int places[MaxArticles];
        for (int j = 0; j < length; ++j) places[j] = placeOfMark(ring, (from + j) % left + 1);
        for (int j = 0; j < length; ++j) {
          finalPlace[blockStart + j] = static_cast<int16_t>(first + places[j] - 1);
          addCount(ring, places[j], -1);
        }
        head = head >= length ? head - length : 0;
        left -= length;
        if (blockStart > first)
          turnsAfter = smallerBefore[blockStart] - smallerBefore[blockStart - 1];
        blockEnd = blockStart;
      }
    }
    for (int m = first; m < end; ++m) addCount(seen, byKey[m] + 1, 1);
    first = end;
  }
  int16_t ordered[MaxArticles];
  for (int m = 0; m < n; ++m) ordered[finalPlace[m]] = list[s + byKey[m]];
  std::copy(ordered, ordered + n, list + s);
}

/// exchangeOrderOf over positions s..e, the places sorted here.
void exchangeOrder(IndexList& list, int s, int e, const int32_t* key) {
  const int n = e - s + 1;
  if (n < 2) return;
  // Each place below its key in one number, so that plain numbers are sorted.
  static_assert(MaxArticles <= 1024, "a place fits in the low 10 bits");
  int64_t keyed[MaxArticles];
  for (int p = 0; p < n; ++p) keyed[p] = static_cast<int64_t>(key[list[s + p]]) * 1024 + p;
  std::sort(keyed, keyed + n);
  int16_t byKey[MaxArticles];
  for (int m = 0; m < n; ++m) byKey[m] = static_cast<int16_t>(keyed[m] & 1023);
  exchangeOrderOf(list, s, n, key, byKey);
}

/// The rows 1..n in the exchange sort's order by subject.
void orderBySubject(IndexList& bySubject, int n, const RowRanks& ranks) {
  for (int i = 1; i <= n; ++i) bySubject[i] = static_cast<int16_t>(i);
  // Zeroed only because GCC's uninitialized-use check cannot see that the
  // loop sets the n entries read.
  int16_t byKey[MaxArticles] = {};
  for (int m = 0; m < n; ++m) byKey[m] = static_cast<int16_t>(ranks.subjectOrder[m + 1] - 1);
  exchangeOrderOf(bySubject, 1, n, ranks.bySubject, byKey);
}

/// Fills newOrder one subject group at a time, groups in the order in which
/// their first rows stand in the date list (the exchange sort by date key,
/// then subject). That order is the date order's: the exchanges only
/// shuffle rows of one date key and one subject, which leaves where each
/// subject first stands. bySubject is in ascending subject order, so each
/// group's rows stand together there, from the first position whose subject
/// is not less than the group's. A group once placed is passed over when
/// another of its rows comes up in the date order.
void buildNewOrder(const IndexList& bySubject, IndexList& newOrder, int n, const RowRanks& ranks) {
  const RankList& subjectRank = ranks.bySubject;
  // Within a group rows a, b stand in order when a's depth is
  // smaller, or equal with a date key not later: the order of the pair
  // (depth, date rank), which one number holds since ranks stay below 1024.
  static_assert(MaxArticles < 1024, "a date rank fits below the depth in a thread key");
  int32_t threadKey[MaxArticles + 1];
  for (int r = 1; r <= n; ++r)
    threadKey[r] = articleTable.threadDepth[r] * 1024 + ranks.byDateKey[r];
  // Subject ranks run from 1 to at most n.
  int16_t groupStart[MaxArticles + 1];
  bool groupPlaced[MaxArticles + 1] = {};
  for (int m = n; m >= 1; --m) groupStart[subjectRank[bySubject[m]]] = static_cast<int16_t>(m);
  int placed = 0;
  for (int k = 1; placed < n; ++k) {
    const int32_t s = subjectRank[ranks.dateOrder[k]];
    if (groupPlaced[s]) continue;
    groupPlaced[s] = true;
    int first = placed + 1;
    for (int m = groupStart[s]; m <= n && subjectRank[bySubject[m]] == s; ++m)
      newOrder[++placed] = bySubject[m];
    exchangeOrder(newOrder, first, placed, threadKey);
  }
}

/// Moves the rows so that row p holds what row newOrder[p] held: each
/// cycle of the permutation is followed with one row set aside, so every
/// row moves once; newOrder ends as the identity.
void moveRows(IndexList& newOrder, int n) {
  ArticleRow aside;
  for (int start = 1; start <= n; ++start) {
    if (newOrder[start] == start) continue;
    takeArticle(start, aside);
    int place = start;
    for (int from = newOrder[place]; from != start; from = newOrder[place]) {
      moveArticle(place, from);
      newOrder[place] = static_cast<int16_t>(place);
      place = from;
    }
    putArticle(place, aside);
    newOrder[place] = static_cast<int16_t>(place);
  }
}

}  // namespace

void orderArticles() {
  int n = articleTable.count;
  IndexList bySubject, newOrder;
  RowRanks ranks;
  rankAllRows(ranks, n);
  orderBySubject(bySubject, n, ranks);
  buildNewOrder(bySubject, newOrder, n, ranks);
  moveRows(newOrder, n);
}
