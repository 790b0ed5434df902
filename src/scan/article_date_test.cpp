// Date keys, including the odd keys that the reading gives for other forms.
#include "scan/article_date.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/string_utils.h"
#include "support/test_inputs.h"

namespace {

/// The key worked out step by step on std::strings, as a plain reading of
/// the key's definition.
std::string plainKey(const std::string& value) {
  if (value.empty()) return "99991231";
  std::string rest = value;
  int16_t day = takeNumber(rest);
  rest = trimLeft(rest);
  const std::string month = lowerCase(rest.substr(0, 3));
  rest = trimLeft(dropFirst(rest, 4));
  int16_t year = takeNumber(rest);
  if (year < 100) year = static_cast<int16_t>(year + 1900);
  int16_t monthNumber = 12;
  const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                         "jul", "aug", "sep", "oct", "nov"};
  for (int16_t i = 0; i < 11; ++i)
    if (month == names[i]) monthNumber = static_cast<int16_t>(i + 1);
  return (zeroPadded(year, 4) + zeroPadded(monthNumber, 2) + zeroPadded(day, 2)).substr(0, 8);
}

}  // namespace

TEST(ArticleDate, KeysOfDateValues) {
  struct Case {
    const char* value;
    const char* key;
  } cases[] = {
      {"Mon, 5 Jun 1995 12:34:56 GMT", "19950605"},
      {"5 Jun 95 12:34 GMT", "19950605"},
      {"5 Jun 05 12:34 GMT", "19050605"},
      {"Tue, 12 DEC 1995", "19951212"},
      {"Tue, 12 Xyz 1995", "19951212"},
      {"Monday, 05-Jun-95 12:34:56 GMT", "19951205"},
      {"Mon Jun  5 12:34:56 1995", "19041205"},
      {"Sun, 18 Apr 1993 18:36:11 GMT", "19930418"},
      {"1 Apr 1993 14:59:10 -0500", "19930401"},
      {"\t 6 \tjan\t 93", "19930106"},
      {"", "99991231"},
      {"no digits at all", "19001200"},
      {"31 Jan", "19000131"},
      {"1 Jan 40000", "-2363601"},   // the year wraps in 16 bits, then the key is cut to 8
      {"123 Feb 2000", "20000212"},  // a long day runs past the key's end
  };
  for (const Case& c : cases) EXPECT_EQ(dateKeyOf(c.value).view(), c.key) << c.value;
}

TEST(ArticleDate, TakeNumberConsumesUpToTheDigits) {
  struct Case {
    const char* text;
    int16_t number;
    const char* rest;
  } cases[] = {
      {"Mon, 5 Jun", 5, " Jun"}, {"0042x", 42, "x"},    {"none", 0, ""},      {"", 0, ""},
      {"32767", 32767, ""},      {"32768", -32768, ""}, {"65537 y", 1, " y"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(takeNumber(text), c.number) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(ArticleDate, MonthNames) {
  const char* names[] = {"jan", "FEB", "Mar", "apr", "may", "jun",
                         "jul", "aug", "sep", "oct", "nov"};
  for (int16_t i = 0; i < 11; ++i) EXPECT_EQ(monthNumber(names[i]), i + 1) << names[i];
  for (const char* other : {"dec", "Dec", "xyz", "", "-Ju", "12:"})
    EXPECT_EQ(monthNumber(other), 12) << other;
}

TEST(ArticleDate, KeysMatchThePlainReading) {
  // Random texts of date-like pieces, numbers that wrap and odd blanks...
  std::mt19937 random(19930418);
  const char* pieces[] = {" ", "\t", ",",  "-",  ":",  "Mon", "jAN",  "Dec",   "nov",   "Ju",
                          "0", "5",  "12", "93", "99", "100", "1993", "09999", "40000", "65536"};
  for (int round = 0; round < 20000; ++round) {
    std::string value;
    for (unsigned count = random() % 9; count > 0; --count) value += pieces[random() % 20];
    ASSERT_EQ(dateKeyOf(value).view(), plainKey(value)) << value;
  }
  // ...and the Date: line of every article of the 1993 corpus.
  namespace fs = std::filesystem;
  const fs::path corpus = std::string(VANTREL_SHARED_DIR) + "/usenet-1993";
  VANTREL_NEEDS_CORPUS(corpus.string());
  int dates = 0;
  for (const auto& file : fs::recursive_directory_iterator(corpus)) {
    if (!file.is_regular_file()) continue;
    std::ifstream in(file.path());
    for (std::string line; std::getline(in, line) && !line.empty();) {
      if (line.rfind("Date:", 0) != 0) continue;
      const std::string value = trimLeft(line.substr(5));
      EXPECT_EQ(dateKeyOf(value).view(), plainKey(value)) << file.path();
      ++dates;
      break;
    }
  }
  EXPECT_GT(dates, 10000);
}
