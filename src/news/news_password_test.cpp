/*
 * Writes small password files with set modes into a scratch directory and checks which ones the
 * reader accepts and how it words a refusal.
 */
#include "news/news_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/scratch_dir.h"

TEST(NewsPassword, OnlyTheOwnersFirstLineIsTaken) {
  test_support::ScratchDir scratch("nntp-pass");
  scratch.write("good", "s3cret\r\nsecond line\n");
  scratch.write("open", "s3cret\n");
  scratch.write("empty", "\n");
  ::chmod(scratch.path("good").c_str(), 0600);
  ::chmod(scratch.path("open").c_str(), 0644);
  ::chmod(scratch.path("empty").c_str(), 0400);
  std::string password;
  std::string problem;
  EXPECT_TRUE(readNewsPassword(scratch.path("good"), password, problem)) << problem;
  // The cut falls at the CR, so neither it nor the second line is kept.
  EXPECT_EQ(password, "s3cret");
  EXPECT_FALSE(readNewsPassword(scratch.path("open"), password, problem));
  EXPECT_NE(problem.find("mode 600"), std::string::npos);
  // Mode 0400 passes the permission check, so this refusal comes from the empty first line.
  EXPECT_FALSE(readNewsPassword(scratch.path("empty"), password, problem));
  EXPECT_FALSE(readNewsPassword(scratch.path("missing"), password, problem));
  EXPECT_FALSE(readNewsPassword(scratch.root, password, problem));
  EXPECT_EQ(problem.find("s3cret"), std::string::npos);
}
