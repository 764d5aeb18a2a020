// What a windowed program prints with nowhere to print it, kept for a box:
// stdout and stderr both, in full, and the streams back as they were.
#include "platform/os/program_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vorelan {
namespace {

TEST(WindowsOutputCapture, BothStreamsAreKeptUntilTheEndAndThenPrintAsBefore) {
  std::string text;
  {
    TOutputCapture capture;
    std::string reason;
    ASSERT_TRUE(capture.Begin(reason)) << reason;
    std::printf("vorelan-server 1.0.0\n");
    std::fputs("vorelan-server: créé ./Data/Parametres.ini\n", stderr);
    const std::string long_line(100000, 'x');
    std::fputs(long_line.c_str(), stdout);
    text = capture.End();
    EXPECT_EQ(capture.End(), "") << "ended once";
  }
  EXPECT_NE(text.find("vorelan-server 1.0.0\n"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("vorelan-server: créé ./Data/Parametres.ini\n"), std::string::npos);
  EXPECT_NE(text.find(std::string(100000, 'x')), std::string::npos);
  // After the end, what is printed is not kept anywhere it could be read
  // back as this run's.
  TOutputCapture next;
  std::string reason;
  ASSERT_TRUE(next.Begin(reason)) << reason;
  EXPECT_EQ(next.End(), "");
}

}  // namespace
}  // namespace vorelan
