// Thread ordering of the article table. Every sort gives the order of one
// exchange sort over 16-bit row numbers (for i, for j > i: exchange when the
// entry at j must go first), whose order of equal entries the selection
// screen shows; exchangeOrder works that order out in O(n log n) instead of
// making the n(n - 1)/2 comparisons. The rows themselves are moved once at
// the end. The texts are compared once, to rank the rows; the sorts then
// compare the 16-bit ranks, which give exactly the answers the texts would.
#include "scan/article_order.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "scan/article_table.h"

namespace {

/// One index list of row numbers, entries 1..MaxArticles.
using IndexList = int16_t[MaxArticles + 1];

std::string_view subjectOf(int row) { return articleTable.subject[row].view(); }
std::string_view rowDateKey(int row) { return articleDateKey(row).view(); }

/// Row ranks under one ordering: a row that sorts before another has the
/// smaller rank, and rows that compare equal have the same rank.
struct RowRanks {
  IndexList byDate;     ///< dateKey, then subject
  IndexList bySubject;  ///< subject
  IndexList byDateKey;  ///< dateKey alone
};

/// Ranks rows 1..n by the strict order `less`.
template <typename Less>
void rankRows(IndexList& rank, int n, Less less) {
  IndexList order;
  for (int i = 1; i <= n; ++i) order[i] = static_cast<int16_t>(i);
  std::sort(order + 1, order + n + 1, less);
  int16_t next = 0;
  for (int p = 1; p <= n; ++p) {
    if (p == 1 || less(order[p - 1], order[p])) ++next;
    rank[order[p]] = next;
  }
}

void rankAllRows(RowRanks& ranks, int n) {
  rankRows(ranks.byDate, n, [](int a, int b) {
    int byDate = rowDateKey(a).compare(rowDateKey(b));
    return byDate < 0 || (byDate == 0 && subjectOf(a) < subjectOf(b));
  });
  rankRows(ranks.bySubject, n, [](int a, int b) { return subjectOf(a) < subjectOf(b); });
  rankRows(ranks.byDateKey, n, [](int a, int b) { return rowDateKey(a) < rowDateKey(b); });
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
template <typename Key>
void exchangeOrder(IndexList& list, int s, int e, const Key* key) {
  const int n = e - s + 1;
  if (n < 2) return;
  // The places 0..n-1 of the range by key, equal keys in place order.
  int16_t byKey[MaxArticles];
  for (int p = 0; p < n; ++p) byKey[p] = static_cast<int16_t>(p);
  std::sort(byKey, byKey + n, [&](int16_t a, int16_t b) {
    const Key keyA = key[list[s + a]], keyB = key[list[s + b]];
    return keyA < keyB || (!(keyB < keyA) && a < b);
  });
  // smallerBefore[m]: entries of smaller keys before the place byKey[m].
  int16_t smallerBefore[MaxArticles];
  int16_t finalPlace[MaxArticles];  // of byKey[m], within the range
  PlaceCounts seen;                 // places of the smaller keys' entries
  PlaceCounts ring;                 // places of Q not yet given to a block
  clearCounts(seen, n);
  for (int first = 0; first < n;) {
    const Key k = key[list[s + byKey[first]]];
    int end = first + 1;
    while (end < n && !(k < key[list[s + byKey[end]]])) ++end;
    const int size = end - first;
    for (int m = first; m < end; ++m)
      smallerBefore[m] = static_cast<int16_t>(countUpTo(seen, byKey[m]));
    if (size == 1) {
      finalPlace[first] = static_cast<int16_t>(first);
    } else {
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

/// Fills newOrder one subject group at a time, groups in the order in which
/// their first rows stand in the date list. bySubject is in ascending subject
/// order, so each group's rows stand together there, from the first position
/// whose subject is not less than the group's. A group once placed is passed
/// over when another of its rows comes up in the date list.
void buildNewOrder(const IndexList& byDate, const IndexList& bySubject, IndexList& newOrder, int n,
                   const RowRanks& ranks) {
  const IndexList& subjectRank = ranks.bySubject;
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
    int16_t s = subjectRank[byDate[k]];
    if (groupPlaced[s]) continue;
    groupPlaced[s] = true;
    int first = placed + 1;
    for (int m = groupStart[s]; m <= n && subjectRank[bySubject[m]] == s; ++m)
      newOrder[++placed] = bySubject[m];
    exchangeOrder(newOrder, first, placed, threadKey);
  }
}

/// Moves the rows so that row p holds what row newOrder[p] held.
void moveRows(IndexList& newOrder, IndexList& newPosition, int n) {
  for (int p = 1; p <= n; ++p) newPosition[newOrder[p]] = static_cast<int16_t>(p);
  for (int i = 1; i < n; ++i) {
    if (newOrder[i] == i) continue;
    swapArticles(i, newOrder[i]);
    // The contents moved out of row i now stand at row newOrder[i].
    newOrder[newPosition[i]] = newOrder[i];
    newPosition[newOrder[i]] = newPosition[i];
    newOrder[i] = static_cast<int16_t>(i);
    newPosition[i] = static_cast<int16_t>(i);
  }
}

}  // namespace

void orderArticles() {
  int n = articleTable.count;
  IndexList byDate, bySubject, newOrder, newPosition;
  for (int i = 1; i <= n; ++i) {
    byDate[i] = static_cast<int16_t>(i);
    bySubject[i] = static_cast<int16_t>(i);
  }
  RowRanks ranks;
  rankAllRows(ranks, n);
  exchangeOrder(byDate, 1, n, ranks.byDate);
  exchangeOrder(bySubject, 1, n, ranks.bySubject);
  buildNewOrder(byDate, bySubject, newOrder, n, ranks);
  moveRows(newOrder, newPosition, n);
}
