// The new entries of a group directory in article-number order. The scan
// offers each entry the listing gives; the list keeps the lowest-numbered
// ones, so that the articles collected are the lowest new ones whatever
// order the directory lists them in, and a catch-up never passes over an
// article that was not offered.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/build_profile.h"
#include "base/short_string.h"

/// Entries one listing keeps: room for the table and as many again that the
/// kill file or the cross-post rule may pass over.
inline constexpr int NewEntryCapacity = 2 * MaxArticles;

/// One listed entry.
struct NewEntry {
  int32_t number = 0;    ///< its name read as an article number
  uint32_t listed = 0;   ///< its place among the entries offered, for equal numbers
  ShortString<12> name;  ///< its file name
};

/// A held entry while the listing runs: its number and place packed into one
/// integer that orders as the listing does, and the slot of entries that
/// holds its name, so that the heap moves and compares integers only.
struct HeldEntry {
  uint64_t key = 0;   ///< number (sign bit flipped) above, listed place below
  uint32_t slot = 0;  ///< its index in NewEntryList::entries until the listing ends
};

/// The lowest entries of one listing, above the last one examined before.
struct NewEntryList {
  int16_t count = 0;                     ///< entries held
  NewEntry entries[NewEntryCapacity];    ///< by slot while listing; ascending after it
  HeldEntry held[NewEntryCapacity + 3];  ///< as offered, or a heap once full; keys 0 beyond
  uint32_t offered = 0;                  ///< entries offered in this listing
  bool leftOut = false;                  ///< an entry after the held ones was offered and not kept
  bool resuming = false;                 ///< only entries after resumeKey are taken
  uint64_t resumeKey = 0;                ///< the key of the last entry examined before
};

/// Starts a listing: nothing held, nothing offered; a resume point stays.
void startListing(NewEntryList& list);
/// Offers the next entry of the listing; it is kept while it is among the
/// NewEntryCapacity lowest (by number, then by place) after the resume point.
void offerEntry(NewEntryList& list, int32_t number, std::string_view name);
/// Ends a listing: the entries held stand in ascending order.
void finishListing(NewEntryList& list);
/// Makes the next listing take only the entries after this one.
void resumeAfter(NewEntryList& list, const NewEntry& last);
/// Forgets the resume point: the next listing takes every entry offered.
void clearResumePoint(NewEntryList& list);
