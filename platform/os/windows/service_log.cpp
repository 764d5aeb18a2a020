/*
 * Sends stdout and stderr through a pipe into an append-only log file, each line stamped with
 * local time and a level. Open puts both streams on the pipe's writing end and starts a thread
 * running ReadPipe, which cuts the bytes into lines for WriteLine. Write reaches the same
 * WriteLine directly, so fWriting keeps the two from mixing. Close undoes this in a fixed order:
 * streams back, thread joined, pipe closed, then the file.
 */
#include "platform/os/windows/service_log.h"

#include <cstdio>

#include "platform/os/windows/standard_streams.h"
#include "platform/os/windows/system_text.h"

namespace vorelan::windows {

namespace {

// The system log's numbering, as the program's prefixes use it.
std::string_view LevelOf(int APriority) {
  if (APriority <= 3) return "error";
  if (APriority == 4) return "warning";
  return "info";
}

// The log set aside once it is past its size, before the service appends.
void SetAsideWhenLarge(const std::wstring& AFile) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(AFile.c_str(), GetFileExInfoStandard, &data)) return;
  const long long size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (size <= kServiceLogKeptBytes) return;
  // The result is not checked: if the move fails, Open goes on appending to the large file.
  MoveFileExW(AFile.c_str(), (AFile + L".old").c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

std::string ServiceLogLine(const SYSTEMTIME& ATime, std::string_view ALine) {
  int priority = 6;
  // "<4>disk low" gives priority 4 and the text "disk low", logged as a warning; "<9>x" is no
  // prefix and stays whole, at info.
  if (ALine.size() >= 3 && ALine[0] == '<' && ALine[1] >= '0' && ALine[1] <= '7' &&
      ALine[2] == '>') {
    priority = ALine[1] - '0';
    ALine.remove_prefix(3);
  }
  // ReadPipe cuts at the "\n" alone, so a line printed with CR LF still carries its CR here.
  if (!ALine.empty() && ALine.back() == '\r') ALine.remove_suffix(1);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", ATime.wYear, ATime.wMonth,
                ATime.wDay, ATime.wHour, ATime.wMinute, ATime.wSecond);
  std::string line = stamp;
  line += LevelOf(priority);
  line += ": ";
  line += ALine;
  line += "\r\n";
  return line;
}

bool TServiceLog::Open(const std::string& AFile, std::string& Reason) {
  if (IsOpen()) return true;
  const std::wstring name = Wide(AFile);
  SetAsideWhenLarge(name);
  const HANDLE file =
      CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Reason = Failure("ouverture de " + AFile, GetLastError());
    return false;
  }
  HANDLE writing = nullptr;
  if (!CreatePipe(&fPipe, &writing, nullptr, 0)) {
    Reason = Failure("tube vers " + AFile, GetLastError());
    CloseHandle(file);
    return false;
  }
  // Set only once file and pipe both exist, so IsOpen stays false after a failed Open.
  fFile = file;
  HANDLE second = nullptr;
  DuplicateHandle(GetCurrentProcess(), writing, GetCurrentProcess(), &second, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  fSavedStdout = SaveStream(stdout);
  fSavedStderr = SaveStream(stderr);
  PointStream(stdout, writing);
  if (second != nullptr) PointStream(stderr, second);
  // Each line reaches the log as it is printed, not when a buffer fills.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  fReader = std::thread([this] { ReadPipe(); });
  return true;
}

void TServiceLog::Write(std::string_view ALine) { WriteLine(ALine); }

// Under the lock: the pipe's thread and the service manager's write too,
// and Close may be closing the file.
void TServiceLog::WriteLine(std::string_view ALine) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::string line = ServiceLogLine(now, ALine);
  const std::lock_guard<std::mutex> writing(fWriting);
  if (fFile == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(fFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Until every copy of the pipe's writing end is closed (Close).
void TServiceLog::ReadPipe() {
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(fPipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    size_t end = 0;
    // One read may bring several lines or part of one; the unfinished tail waits in pending for
    // the next read.
    while ((end = pending.find('\n')) != std::string::npos) {
      WriteLine(std::string_view(pending).substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  if (!pending.empty()) WriteLine(pending);
}

void TServiceLog::Close() {
  if (!IsOpen()) return;
  // This must come before the join: ReadPipe ends only when no writing end is left open.
  PutStreamBack(stdout, fSavedStdout);
  PutStreamBack(stderr, fSavedStderr);
  fSavedStdout = fSavedStderr = -1;
  // Joined without holding fWriting, which the thread needs to write its last lines.
  if (fReader.joinable()) fReader.join();
  CloseHandle(fPipe);
  fPipe = nullptr;
  const std::lock_guard<std::mutex> writing(fWriting);
  CloseHandle(fFile);
  fFile = INVALID_HANDLE_VALUE;
}

}  // namespace vorelan::windows
