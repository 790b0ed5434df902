// Thread ordering of the article table. Every sort is the same quadratic
// exchange sort over 16-bit row numbers; the rows themselves are moved once
// at the end. The order of equal entries follows from that procedure alone,
// so it must not be replaced by another sort. The texts are compared once,
// to rank the rows; the quadratic sorts then compare the 16-bit ranks, which
// give exactly the answers the texts would give.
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

/// For i from s to e - 1, for j from i + 1 to e: exchanges the entries at i
/// and j when the one at j must go first, that is when key[list[i]] is
/// greater than key[list[j]]. The entry at i and its key are held in
/// registers meanwhile, and the exchange is written without a branch: which
/// entries pass each other depends on the data, and a mispredicted branch
/// would cost more than the comparison.
template <typename Key>
void exchangeSort(IndexList& list, int s, int e, const Key* key) {
  for (int i = s; i < e; ++i) {
    int16_t held = list[i];
    Key heldKey = key[held];
    for (int j = i + 1; j <= e; ++j) {
      const int16_t other = list[j];
      const Key otherKey = key[other];
      // All bits set when the two entries change places, else none.
      const int mask = -static_cast<int>(heldKey > otherKey);
      const int16_t change = static_cast<int16_t>((held ^ other) & mask);
      list[j] = static_cast<int16_t>(other ^ change);
      held = static_cast<int16_t>(held ^ change);
      heldKey = otherKey < heldKey ? otherKey : heldKey;
    }
    list[i] = held;
  }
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
    exchangeSort(newOrder, first, placed, threadKey);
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
  exchangeSort(byDate, 1, n, ranks.byDate);
  exchangeSort(bySubject, 1, n, ranks.bySubject);
  buildNewOrder(byDate, bySubject, newOrder, n, ranks);
  moveRows(newOrder, newPosition, n);
}
