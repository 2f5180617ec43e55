/*
 * Checks that a Result holds either a value read through * or an error with its message, and that
 * a default Status is ok.
 */
#include "weft/result.h"

#include <gtest/gtest.h>

TEST(Result, HoldsValueOrError) {
  weft::Result<int> good = 4;
  weft::Result<int> bad = weft::make_error("nope");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 4);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "nope");
  weft::Status fine;
  EXPECT_TRUE(fine.ok());
}
