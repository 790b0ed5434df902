// The lowest entries of a listing: the entries as offered until the list is
// full, then a heap with the highest held entry on top, which an offered
// entry below it replaces. A listing of n entries keeping k costs
// O(n log k) and takes no memory beyond the fixed list. The heap holds
// packed keys and slots; each entry's name is written once into its slot,
// and the slots are put in order once, when the listing ends.
#include "scan/new_entries.h"

#include <algorithm>

namespace {

/// The listing's order as one integer: by number, equal numbers in the
/// order listed. Flipping the sign bit orders negative numbers first.
uint64_t listingKey(int32_t number, uint32_t listed) {
  return (uint64_t{static_cast<uint32_t>(number) ^ 0x80000000u} << 32) | listed;
}

/// The heap is 4-ary: place p's children are 4p+1..4p+4. Against a binary
/// heap that halves the levels an entry moves through, for three
/// comparisons a level instead of one or two.
constexpr int HeapWays = 4;

/// The child of the four from first with the highest key. Places from n to
/// n + HeapWays - 2 hold key 0, below every key, so a last parent with
/// fewer children needs no test of its own.
int highestChild(const HeldEntry* heap, int first) {
  // Two pairs, then their winners: choices the compiler makes without jumps.
  const int left = heap[first + 1].key > heap[first].key ? first + 1 : first;
  const int right = heap[first + 3].key > heap[first + 2].key ? first + 3 : first + 2;
  return heap[right].key > heap[left].key ? right : left;
}

/// Puts entry at hole and moves it down the heap heap[0..n) until no child
/// is above it.
void siftDown(HeldEntry* heap, int n, int hole, HeldEntry entry) {
  for (int first = HeapWays * hole + 1; first < n; first = HeapWays * hole + 1) {
    const int child = highestChild(heap, first);
    if (heap[child].key <= entry.key) break;
    heap[hole] = heap[child];
    hole = child;
  }
  heap[hole] = entry;
}

/// Puts entry, below the top, in the top's place: the highest child rises
/// into the hole down to a leaf, and entry goes back up from there. An
/// entry taken usually belongs near the leaves, so the way down asks no
/// question of entry at all.
void replaceTop(HeldEntry* heap, int n, HeldEntry entry) {
  int hole = 0;
  for (int first = 1; first < n; first = HeapWays * hole + 1) {
    const int child = highestChild(heap, first);
    heap[hole] = heap[child];
    hole = child;
  }
  while (hole > 0) {
    const int parent = (hole - 1) / HeapWays;
    if (heap[parent].key > entry.key) break;
    heap[hole] = heap[parent];
    hole = parent;
  }
  heap[hole] = entry;
}

void makeHeap(HeldEntry* heap, int n) {
  for (int i = n; i < n + HeapWays - 1; ++i) heap[i].key = 0;
  for (int i = (n - 2) / HeapWays; i >= 0; --i) siftDown(heap, n, i, heap[i]);
}

/// Stores an offered entry in slot.
void fillSlot(NewEntryList& list, uint32_t slot, int32_t number, std::string_view name) {
  NewEntry& entry = list.entries[slot];
  entry.number = number;
  entry.listed = list.offered;
  entry.name.assign(name);
}

/// Moves the entries so that place i holds the entry of slot held[i].slot,
/// following each cycle of the moves with one entry set aside.
void putSlotsInOrder(NewEntryList& list) {
  NewEntry* const entries = list.entries;
  HeldEntry* const held = list.held;
  for (uint32_t start = 0; start < static_cast<uint32_t>(list.count); ++start) {
    if (held[start].slot == start) continue;
    const NewEntry aside = entries[start];
    uint32_t place = start;
    for (uint32_t from = held[place].slot; from != start; from = held[place].slot) {
      entries[place] = entries[from];
      held[place].slot = place;
      place = from;
    }
    entries[place] = aside;
    held[place].slot = place;
  }
}

}  // namespace

void startListing(NewEntryList& list) {
  list.count = 0;
  list.offered = 0;
  list.leftOut = false;
}

namespace {

/// Keeps an entry the offer let through: in a free slot while the list has
/// room; once it is full, in the top's slot when below the top.
[[gnu::noinline]] void keepEntry(NewEntryList& list, uint64_t key, int32_t number,
                                 std::string_view name) {
  HeldEntry* const heap = list.held;
  uint32_t slot;
  if (list.count < NewEntryCapacity) {
    slot = static_cast<uint32_t>(list.count++);
    heap[slot] = HeldEntry{key, slot};
  } else {
    // The list is full: from now on it is a heap, and an entry below its
    // top takes the top's place and its slot.
    if (!list.leftOut) makeHeap(heap, list.count);
    list.leftOut = true;
    if (key >= heap[0].key) return;
    slot = heap[0].slot;
    replaceTop(heap, list.count, HeldEntry{key, slot});
  }
  fillSlot(list, slot, number, name);
}

}  // namespace

void offerEntry(NewEntryList& list, int32_t number, std::string_view name) {
  const uint64_t key = listingKey(number, ++list.offered);
  if (list.resuming && key <= list.resumeKey) return;
  // Once the list is full and a heap, most entries are not below its top.
  if (list.leftOut && key >= list.held[0].key) return;
  keepEntry(list, key, number, name);
}

void finishListing(NewEntryList& list) {
  // Keys are unique (the places are), so any sort gives the one order.
  std::sort(list.held, list.held + list.count,
            [](const HeldEntry& a, const HeldEntry& b) { return a.key < b.key; });
  putSlotsInOrder(list);
}

void resumeAfter(NewEntryList& list, const NewEntry& last) {
  list.resuming = true;
  list.resumeKey = listingKey(last.number, last.listed);
}

void clearResumePoint(NewEntryList& list) { list.resuming = false; }
