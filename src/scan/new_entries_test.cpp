// The lowest entries of a listing: against a plain sort of every entry
// offered, on random listings with repeated numbers, resumed until the
// listing is used up.
#include "scan/new_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

NewEntryList list;  // large: static storage, as the scan keeps it

using Offered = std::vector<std::tuple<int32_t, int, std::string>>;  // number, place, name

/// The names a plain sort of every entry offered gives.
std::vector<std::string> sortedNames(Offered offered) {
  std::sort(offered.begin(), offered.end());
  std::vector<std::string> names;
  for (const auto& entry : offered) names.push_back(std::get<2>(entry));
  return names;
}

/// The names of every listing of the entries offered, resumed after the
/// last one held until none is left out.
std::vector<std::string> listedNames(const Offered& offered) {
  std::vector<std::string> got;
  clearResumePoint(list);
  const std::size_t listings = 10 + offered.size() / NewEntryCapacity;
  for (std::size_t listing = 0; listing < listings; ++listing) {
    startListing(list);
    for (const auto& [number, place, name] : offered) offerEntry(list, number, name);
    finishListing(list);
    for (int i = 0; i < list.count; ++i) got.push_back(list.entries[i].name.str());
    if (!list.leftOut) break;
    resumeAfter(list, list.entries[list.count - 1]);
  }
  return got;
}

}  // namespace

TEST(NewEntries, ListingsResumedGiveEveryEntryInNumberOrder) {
  std::mt19937 random(5);
  for (int round = 0; round < 60; ++round) {
    // Sizes below, at and above the capacity; numbers that repeat often.
    const int size = static_cast<int>(random() % (3 * NewEntryCapacity));
    const int32_t range = 1 + static_cast<int32_t>(random() % (round % 2 == 0 ? 50 : 100000));
    Offered offered;
    for (int i = 0; i < size; ++i) {
      const int32_t number = static_cast<int32_t>(random() % range);
      offered.emplace_back(number, i,
                           std::to_string(number) + (i % 3 == 0 ? "" : std::string(i % 3, ' ')));
    }
    const std::vector<std::string> expected = sortedNames(offered);
    const std::vector<std::string> got = listedNames(offered);
    EXPECT_EQ(got, expected) << "round " << round << ", " << size << " entries";
  }
}

TEST(NewEntries, NumbersAtTheEndsOfTheirRangeKeepTheirOrder) {
  // The sign and the top bit of a number, and places past 16 bits, where a
  // packed order could go wrong; each number is listed many times.
  const int32_t numbers[] = {INT32_MIN, INT32_MIN + 1, -1,       0, 1, 65535,
                             65536,     INT32_MAX - 1, INT32_MAX};
  std::mt19937 random(18);
  for (const int size : {NewEntryCapacity - 1, NewEntryCapacity, 70000}) {
    Offered offered;
    for (int i = 0; i < size; ++i)
      offered.emplace_back(numbers[random() % 9], i, "e" + std::to_string(i));
    EXPECT_EQ(listedNames(offered), sortedNames(offered)) << size << " entries";
  }
}
