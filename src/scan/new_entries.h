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

/// The lowest entries of one listing, above the last one examined before.
struct NewEntryList {
  int16_t count = 0;  ///< entries held
  NewEntry
      entries[NewEntryCapacity];  ///< as offered, or a heap once full; ascending after the listing
  uint32_t offered = 0;           ///< entries offered in this listing
  bool leftOut = false;           ///< an entry after the held ones was offered and not kept
  bool resuming = false;          ///< only entries after resumePoint are taken
  NewEntry resumePoint;           ///< the last entry examined from the listing before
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
