// The service's log on Windows: each line dated at the priority its prefix
// gives, what the program prints on stdout and stderr caught until the log
// closes, and a large log set aside when the service starts.
#include "platform/os/windows/service_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

using testing::FromUtf8Name;
using testing::ReadWholeFile;
using testing::TTempDir;
using testing::Utf8Name;
using testing::WriteWholeFile;

TEST(WindowsServiceLog, EachLineIsDatedAtThePriorityOfItsPrefix) {
  // A fixed time, with one-digit day, hour, minute and second, so that whole lines can be compared
  // and the padding shows: 5 gives "05".
  SYSTEMTIME time{};
  time.wYear = 2026;
  time.wMonth = 12;
  time.wDay = 5;
  time.wHour = 9;
  time.wMinute = 7;
  time.wSecond = 3;
  const struct {
    const char* Printed;
    const char* Logged;
  } cases[] = {
      {"<3>vorelan-server: cannot load",
       "2026-12-05 09:07:03 error: vorelan-server: cannot load\r\n"},
      {"<4>unknown key", "2026-12-05 09:07:03 warning: unknown key\r\n"},
      {"<6>listening", "2026-12-05 09:07:03 info: listening\r\n"},
      {"<0>worse", "2026-12-05 09:07:03 error: worse\r\n"},
      // No prefix, or none the system log knows: information, as it is.
      {"Server en ecoute", "2026-12-05 09:07:03 info: Server en ecoute\r\n"},
      {"<9>nine", "2026-12-05 09:07:03 info: <9>nine\r\n"},
      {"<6>a line ending CR LF\r", "2026-12-05 09:07:03 info: a line ending CR LF\r\n"},
      {"", "2026-12-05 09:07:03 info: \r\n"},
  };
  // Priorities more severe than 3 are logged as errors too, so "<0>" reads "error". "<9>" is no
  // priority, so it stays in the text. A CR left at the end of the text is dropped before the
  // line's own CR LF is added, which leaves one CR and not two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Printed);
    EXPECT_EQ(windows::ServiceLogLine(time, c.Printed), c.Logged);
  }
}

// The log's lines without their date, which the test cannot know.
std::string Undated(const std::string& ALog) {
  std::string lines;
  size_t at = 0;
  while (at < ALog.size()) {
    // Without a last CR LF, end is npos: substr then takes all that is left.
    const size_t end = ALog.find("\r\n", at);
    const std::string line = ALog.substr(at, end - at);
    // The date, the time and the space after each take 20 characters: "2026-12-05 09:07:03 info:
    // listening" becomes "info: listening". A line too short to hold more than that is marked, so
    // that it shows in a failed comparison.
    lines += line.size() > 20 ? line.substr(20) : "<short:" + line + ">";
    lines += "\n";
    // npos is handled apart because npos + 2 wraps round to 1, and the loop would start over near
    // the beginning without end.
    at = end == std::string::npos ? ALog.size() : end + 2;
  }
  return lines;
}

TEST(WindowsServiceLog, WhatThePrintsGoesToTheLogUntilItCloses) {
  TTempDir dir;
  const std::filesystem::path path = dir / FromUtf8Name("service été.log");
  // A small log from before, to show that opening adds to the file: this line must still come
  // first at the end.
  WriteWholeFile(path, "2026-01-01 00:00:00 info: an earlier run\r\n");
  {
    windows::TServiceLog log;
    std::string reason;
    ASSERT_TRUE(log.Open(Utf8Name(path), reason)) << reason;
    EXPECT_TRUE(log.IsOpen());
    log.Write("<6>the service starts");
    std::fputs("<4>on stderr\n", stderr);
    // Two prints and one line end: the log must join the pieces into a single line, not date each
    // print.
    std::printf("on stdout, in two ");
    std::printf("pieces\n");
    std::fputs("<3>the last, without its line end", stderr);
    // The last print has no line end, so closing has to write out what is still held. The file is
    // read only after this.
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    // Closed: the streams are back where they were.
    std::fputs("", stderr);
    std::printf("%s", "");
  }
  const std::string logged = Undated(ReadWholeFile(path));
  EXPECT_EQ(logged.substr(0, logged.find('\n') + 1), "info: an earlier run\n");
  // Each line is looked for anywhere in the log, so the order between stdout, stderr and direct
  // writes is not checked.
  for (const char* line :
       {"info: the service starts\n", "warning: on stderr\n", "info: on stdout, in two pieces\n",
        "error: the last, without its line end\n"}) {
    EXPECT_NE(logged.find(line), std::string::npos) << line << "in:\n" << logged;
  }
  std::printf("printed after the log closed\n");
  // Without the flush the text could still sit in stdout's buffer, and the check below would pass
  // whatever the stream was joined to.
  std::fflush(stdout);
  EXPECT_EQ(ReadWholeFile(path).find("after the log closed"), std::string::npos);
}

TEST(WindowsServiceLog, ALargeLogIsSetAsideWhenTheServiceStarts) {
  TTempDir dir;
  // One byte over the size kept, so the log is moved to "service.log.old", in place of the older
  // one already there.
  const std::string large(static_cast<size_t>(windows::kServiceLogKeptBytes) + 1, 'x');
  WriteWholeFile(dir / "service.log", large);
  WriteWholeFile(dir / "service.log.old", "the one before");
  windows::TServiceLog log;
  std::string reason;
  ASSERT_TRUE(log.Open(Utf8Name(dir / "service.log"), reason)) << reason;
  log.Write("<6>a new start");
  log.Close();
  EXPECT_EQ(ReadWholeFile(dir / "service.log.old"), large);
  EXPECT_EQ(Undated(ReadWholeFile(dir / "service.log")), "info: a new start\n");
}

TEST(WindowsServiceLog, AFolderThatIsNotThereIsSaidAndLeavesTheStreamsAlone) {
  TTempDir dir;
  windows::TServiceLog log;
  std::string reason;
  EXPECT_FALSE(log.Open(Utf8Name(dir / "nowhere" / "service.log"), reason));
  EXPECT_NE(reason.find("nowhere"), std::string::npos) << reason;
  EXPECT_FALSE(log.IsOpen());
  // Writing to and closing a log that never opened must both be harmless, as a caller may go on
  // after the failure.
  log.Write("<6>dropped");
  log.Close();
}

}  // namespace
}  // namespace vorelan
