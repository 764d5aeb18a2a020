// Numeric helpers, the memo line limit and reading a text file into lines.
#include "base/lutils_unit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

TEST(ComprisEntre, BoundsAreInclusiveAndMayComeInEitherOrder) {
  struct Case {
    int32_t val, a, b;
    bool expected;
  };
  // The bounds may be swapped: -5 lies between -1 and -9. The last row spans the whole 32-bit
  // range, where a check based on the difference of the bounds would overflow.
  const Case cases[] = {
      {5, 10, 1, true},
      {10, 1, 10, true},
      {1, 1, 10, true},
      {0, 1, 10, false},
      {11, 10, 1, false},
      {-5, -1, -9, true},
      {INT32_MIN, INT32_MIN, INT32_MAX, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComprisEntre(c.val, c.a, c.b), c.expected) << c.val << " " << c.a << " " << c.b;
  }
  EXPECT_TRUE(ComprisEntre(0.5, 1.0, 0.0));
  EXPECT_TRUE(ComprisEntre(1.0, 1.0, 2.5));
  EXPECT_FALSE(ComprisEntre(2.51, 2.5, 1.0));
}

TEST(MinMax, PickTheSmallerAndTheLarger) {
  EXPECT_EQ(Min(int32_t{3}, int32_t{-2}), -2);
  // Needs the 64-bit form: the low 32 bits of 1 << 40 are all zero, so a narrowed value would make
  // the result 0 instead of 5.
  EXPECT_EQ(Min(int64_t{1} << 40, int64_t{5}), 5);
  EXPECT_EQ(Min(int64_t{-1} << 40, int64_t{5}), int64_t{-1} << 40);
  EXPECT_DOUBLE_EQ(Min(1.5, 1.25), 1.25);
  EXPECT_EQ(Max(int32_t{3}, int32_t{-2}), 3);
  EXPECT_DOUBLE_EQ(Max(-1.5, -1.25), -1.25);
}

TEST(LimitTMemoSize, ATooLongMemoKeepsItsNewestLinesOneBelowTheLimit) {
  struct Case {
    int lines, limit, expectedLines;
  };
  // A memo exactly at the limit is left alone, while one line more cuts it to 1999, not 2000. A
  // limit of zero or below empties it.
  const Case cases[] = {
      {2001, 2000, 1999}, {2000, 2000, 2000}, {2500, 2000, 1999},
      {0, 2000, 0},       {3, 0, 0},          {3, -5, 0},
  };
  for (const Case& c : cases) {
    TMemo memo;
    for (int i = 0; i < c.lines; ++i) memo.Add(std::to_string(i));
    LimitTMemoSize(memo, c.limit);
    EXPECT_EQ(memo.Count(), c.expectedLines) << c.lines << " / " << c.limit;
    if (c.expectedLines > 0) {
      // Lines are numbered from 0, so 2001 lines end with "2000"; finding it last shows that the
      // cut was made at the old end.
      EXPECT_EQ(memo.LastLine(), std::to_string(c.lines - 1));
    }
  }
}

TEST(LoadTextLines, EveryLineEndSplitsAndAFinalOneAddsNoEmptyLine) {
  struct Case {
    std::string content;
    std::vector<std::string> expected;
  };
  // The explicit length in the last row keeps the NUL and the "y" after it, where a plain literal
  // would stop at "x".
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},  // LF then CR LF: an empty line between
      {"a\n\rb", {"a", "", "b"}},    // LF CR is two line ends
      {"\n", {""}},
      {"", {}},
      {std::string("x\0y", 3), {std::string("x\0y", 3)}},
  };
  const testing::TTempDir dir;
  const std::filesystem::path file = dir / "lines.txt";
  for (const Case& c : cases) {
    testing::WriteWholeFile(file, c.content);
    // The old entry must be gone after loading, both here and when the file cannot be opened.
    std::vector<std::string> lines = {"left over"};
    EXPECT_TRUE(LoadTextLines(file.string(), lines));
    EXPECT_EQ(lines, c.expected) << c.content;
  }
  std::filesystem::remove(file);
  std::vector<std::string> lines = {"left over"};
  EXPECT_FALSE(LoadTextLines(file.string(), lines));
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace vorelan
