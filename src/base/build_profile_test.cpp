// The profile constants hang together as the layouts rely on.
#include "base/build_profile.h"

#include <gtest/gtest.h>

TEST(BuildProfile, RowsFollowTheScreenHeight) {
  EXPECT_EQ(PromptRow, ScreenRows - 2);
  EXPECT_EQ(PagerPage, ScreenRows - 2);
  EXPECT_EQ(PagerStep, ScreenRows - 4);
  EXPECT_EQ(PageSize + 2, ScreenRows - 3);  // article lines end just above the prompt row
  if (DoorProfile) {
    EXPECT_EQ(FileNameBlockBytes, 3000);
    EXPECT_EQ(KillListBlockBytes, 12800);
    EXPECT_FALSE(DefaultLocalMode);
  } else {
    EXPECT_EQ(FileNameBlockBytes, 9000);
    EXPECT_EQ(KillListBlockBytes, 51200);
    EXPECT_TRUE(DefaultLocalMode);
  }
}
