// The profile constants against what the manual page (man/vantrel.1) and the
// sysop's guide (docs/sysop-guide.md) tell sysops and callers, one row a value, the door's and the
// console's side by side.
#include "base/build_profile.h"

#include <gtest/gtest.h>

namespace {

struct Documented {
  const char* what;  ///< the value, and where it is written
  long value;        ///< the constant of the profile this runner is built for
  long door;         ///< vantrel
  long console;      ///< vantrel-local
};

}  // namespace

TEST(BuildProfile, ValuesAreTheDocumentedOnes) {
  const Documented rows[] = {
      {"terminal rows (sysop's guide: 80 columns and 24 / 25 rows)", ProgramLayout.rows, 24, 25},
      {"articles kept per group (manual: at most 200 / 600)", MaxArticles, 200, 600},
      {"articles a selection page lists (manual: up to 19 / 20)", ProgramLayout.pageSize, 19, 20},
      {"the selection screen's prompt row (manual: row 22 / 23)", ProgramLayout.promptRow, 22, 23},
      {"the selection screen's status row (manual: row 23 / 24)", ProgramLayout.statusRow, 23, 24},
      {"lines of a pager page (manual: 22 / 23)", ProgramLayout.pagerPage, 22, 23},
      {"lines Space moves the pager on (manual: 20 / 21)", ProgramLayout.pagerStep, 20, 21},
      {"lines d moves the pager on (manual: 11)", PagerHalfStep, 11, 11},
      {"kill patterns of each kind used per group (manual: 50 / 200)", MaxKillEntries, 50, 200},
      {"the user trusted without -t (manual: not the caller / the console user)", DefaultTrusted,
       false, true},
  };
  for (const Documented& row : rows)
    EXPECT_EQ(row.value, DoorProfile ? row.door : row.console) << row.what;
}
