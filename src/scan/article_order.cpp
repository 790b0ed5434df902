// Thread ordering of the article table. Every sort is the same quadratic
// exchange sort over 16-bit row numbers; the rows themselves are moved once
// at the end. The order of equal entries follows from that procedure alone,
// so it must not be replaced by another sort.
#include "scan/article_order.h"

#include <cstdint>
#include <string_view>

#include "scan/article_table.h"

namespace {

/// One index list of row numbers, entries 1..MaxArticles.
using IndexList = int16_t[MaxArticles + 1];

std::string_view subjectOf(int row) { return articleTable.subject[row].view(); }
std::string_view rowDateKey(int row) { return articleDateKey(row).view(); }

/// True when row b's entry must stand before row a's in the date list.
bool dateListBefore(int a, int b) {
  int byDate = rowDateKey(a).compare(rowDateKey(b));
  return byDate > 0 || (byDate == 0 && subjectOf(a) > subjectOf(b));
}

bool subjectListBefore(int a, int b) { return subjectOf(a) > subjectOf(b); }

bool threadListBefore(int a, int b) { return !inThreadOrder(a, b); }

/// For i from s to e - 1, for j from i + 1 to e: exchanges the entries at i
/// and j when mustPrecede(list[i], list[j]) says the one at j goes first.
template <typename Precedes>
void exchangeSort(IndexList& list, int s, int e, Precedes mustPrecede) {
  for (int i = s; i < e; ++i)
    for (int j = i + 1; j <= e; ++j)
      if (mustPrecede(list[i], list[j])) {
        int16_t held = list[i];
        list[i] = list[j];
        list[j] = held;
      }
}

/// Fills newOrder one subject group at a time, groups in date-list order.
void buildNewOrder(IndexList& byDate, const IndexList& bySubject, IndexList& newOrder, int n) {
  int placed = 0;
  int k = 0;
  while (placed < n) {
    ++k;
    if (byDate[k] < 0) continue;
    std::string_view s = subjectOf(byDate[k]);
    int m = 1;
    while (m <= n && subjectOf(bySubject[m]) < s) ++m;
    int first = placed + 1;
    while (m <= n && subjectOf(bySubject[m]) == s) newOrder[++placed] = bySubject[m++];
    exchangeSort(newOrder, first, placed, threadListBefore);
    for (int i = 1; i <= n; ++i)
      if (byDate[i] > 0 && subjectOf(byDate[i]) == s) byDate[i] = static_cast<int16_t>(-byDate[i]);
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

bool inThreadOrder(int a, int b) {
  int16_t depthA = articleTable.threadDepth[a];
  int16_t depthB = articleTable.threadDepth[b];
  return depthA < depthB || (depthA == depthB && rowDateKey(a) <= rowDateKey(b));
}

void orderArticles() {
  int n = articleTable.count;
  IndexList byDate, bySubject, newOrder, newPosition;
  for (int i = 1; i <= n; ++i) {
    byDate[i] = static_cast<int16_t>(i);
    bySubject[i] = static_cast<int16_t>(i);
  }
  exchangeSort(byDate, 1, n, dateListBefore);
  exchangeSort(bySubject, 1, n, subjectListBefore);
  buildNewOrder(byDate, bySubject, newOrder, n);
  moveRows(newOrder, newPosition, n);
}
