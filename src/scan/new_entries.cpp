// The lowest entries of a listing: the entries as offered until the list is
// full, then a heap with the highest held entry on top, which an offered
// entry below it replaces. A listing of n entries keeping k costs
// O(n log k) and takes no memory beyond the fixed list.
#include "scan/new_entries.h"

#include <algorithm>

namespace {

/// The listing's order: by number, equal numbers in the order listed.
bool listedBefore(const NewEntry& a, const NewEntry& b) {
  return a.number < b.number || (a.number == b.number && a.listed < b.listed);
}

}  // namespace

void startListing(NewEntryList& list) {
  list.count = 0;
  list.offered = 0;
  list.leftOut = false;
}

void offerEntry(NewEntryList& list, int32_t number, std::string_view name) {
  NewEntry entry;
  entry.number = number;
  entry.listed = ++list.offered;
  if (list.resuming && !listedBefore(list.resumePoint, entry)) return;
  NewEntry* const heap = list.entries;
  if (list.count < NewEntryCapacity) {
    entry.name.assign(name);
    heap[list.count++] = entry;
    return;
  }
  // The list is full: from now on it is a heap, and an entry below its top
  // takes the top's place.
  if (!list.leftOut) std::make_heap(heap, heap + list.count, listedBefore);
  list.leftOut = true;
  if (!listedBefore(entry, heap[0])) return;
  std::pop_heap(heap, heap + list.count, listedBefore);
  entry.name.assign(name);
  heap[list.count - 1] = entry;
  std::push_heap(heap, heap + list.count, listedBefore);
}

void finishListing(NewEntryList& list) {
  if (list.leftOut)
    std::sort_heap(list.entries, list.entries + list.count, listedBefore);
  else
    std::sort(list.entries, list.entries + list.count, listedBefore);
}

void resumeAfter(NewEntryList& list, const NewEntry& last) {
  list.resuming = true;
  list.resumePoint = last;
}

void clearResumePoint(NewEntryList& list) { list.resuming = false; }
