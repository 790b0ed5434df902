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

}  // namespace

TEST(NewEntries, ListingsResumedGiveEveryEntryInNumberOrder) {
  std::mt19937 random(5);
  for (int round = 0; round < 60; ++round) {
    // Sizes below, at and above the capacity; numbers that repeat often.
    const int size = static_cast<int>(random() % (3 * NewEntryCapacity));
    const int32_t range = 1 + static_cast<int32_t>(random() % (round % 2 == 0 ? 50 : 100000));
    std::vector<std::tuple<int32_t, int, std::string>> offered;  // number, place, name
    for (int i = 0; i < size; ++i) {
      const int32_t number = static_cast<int32_t>(random() % range);
      offered.emplace_back(number, i,
                           std::to_string(number) + (i % 3 == 0 ? "" : std::string(i % 3, ' ')));
    }
    std::vector<std::string> expected;
    auto sorted = offered;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& entry : sorted) expected.push_back(std::get<2>(entry));

    std::vector<std::string> got;
    clearResumePoint(list);
    for (int listing = 0; listing < 10; ++listing) {
      startListing(list);
      for (const auto& [number, place, name] : offered) offerEntry(list, number, name);
      finishListing(list);
      for (int i = 0; i < list.count; ++i) got.push_back(list.entries[i].name.str());
      if (!list.leftOut) break;
      resumeAfter(list, list.entries[list.count - 1]);
    }
    EXPECT_EQ(got, expected) << "round " << round << ", " << size << " entries";
  }
}
