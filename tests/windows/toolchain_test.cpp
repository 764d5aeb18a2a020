// A GoogleTest program built for Windows: proves that GoogleTest and gmock,
// cross-built and linked statically, run under Wine and report to ctest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowsToolchain, GoogleTestAndGmockRun) {
  const std::vector<std::string> names{"Aspirine", "Cr\xe8me"};
  EXPECT_THAT(names, testing::ElementsAre("Aspirine", testing::StartsWith("Cr")));
}

}  // namespace
