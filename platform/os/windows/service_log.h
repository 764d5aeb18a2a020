// The log of the service (system_service.h): what the program prints on
// stdout and stderr, which no console shows a service, goes to a file
// beside its trace instead, one timestamped line at a time, at the priority
// of its "<N>" prefix (service_manager.h: the program adds it when stderr is
// such a log).
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace vorelan::windows {

// Past this size the log is set aside as "<file>.old" when the service
// starts, the one before it dropped: a service that runs for years must
// not fill the disk with it.
constexpr long long kServiceLogKeptBytes = 1024 * 1024;

// A line of the log: "2026-12-15 23:40:00 error: text" (error, warning or
// info, from ALine's "<N>" prefix; info without one), ending in CR LF.
std::string ServiceLogLine(const SYSTEMTIME& ATime, std::string_view ALine);

class TServiceLog {
 public:
  TServiceLog() = default;
  ~TServiceLog() { Close(); }
  TServiceLog(const TServiceLog&) = delete;
  TServiceLog& operator=(const TServiceLog&) = delete;

  // Opens AFile to append to it and sends stdout and stderr there, through a
  // pipe a thread of its own reads. False with Reason, stdout and stderr
  // left as they were.
  bool Open(const std::string& AFile, std::string& Reason);
  bool IsOpen() const { return fFile != INVALID_HANDLE_VALUE; }
  // A line of the log's own (the service starts, stops), at once.
  void Write(std::string_view ALine);
  // Gives stdout and stderr back, writes what was printed last and closes
  // the file.
  void Close();

 private:
  void ReadPipe();
  void WriteLine(std::string_view ALine);

  // Written under fWriting; read by IsOpen from any thread.
  std::atomic<HANDLE> fFile = INVALID_HANDLE_VALUE;
  HANDLE fPipe = nullptr;  // the reading end
  int fSavedStdout = -1;
  int fSavedStderr = -1;
  std::thread fReader;
  std::mutex fWriting;
};

}  // namespace vorelan::windows
