// The windowed program's console on Windows: stdout and stderr are moved
// onto the console's handles or a temporary file (standard_streams.h).
#include "platform/os/program_console.h"

#include <windows.h>

#include <cstdio>

#include "platform/os/program_arguments.h"
#include "platform/os/windows/standard_streams.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

constexpr DWORD kStandard[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// Whether the standard handle AWhich leads somewhere: a file, a pipe, a
// console.
bool Leads(DWORD AWhich) {
  const HANDLE handle = GetStdHandle(AWhich);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::FILE* StreamOf(DWORD AWhich) { return AWhich == STD_OUTPUT_HANDLE ? stdout : stderr; }

// The streams that led nowhere, onto the console the process has now.
void PrintOnConsole(const bool (&ALed)[2]) {
  for (int i = 0; i < 2; ++i) {
    if (ALed[i]) continue;
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) windows::PointStream(StreamOf(kStandard[i]), console);
  }
  ShowUtf8OnConsole();
}

// Attaches to the starting program's console; true too when the process
// has one already (the system then refuses with "access denied").
bool AttachToParentConsole() {
  return AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

bool ConnectOutputToConsole() {
  const bool led[2] = {Leads(STD_OUTPUT_HANDLE), Leads(STD_ERROR_HANDLE)};
  if (led[0] && led[1]) return true;
  if (!AttachToParentConsole()) return led[0] || led[1];
  PrintOnConsole(led);
  return true;
}

bool ConnectServerConsole(std::string& Reason) {
  const bool led[2] = {Leads(STD_OUTPUT_HANDLE), Leads(STD_ERROR_HANDLE)};
  const HANDLE kept[2] = {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
  if (!AttachToParentConsole()) {
    if (!AllocConsole()) {
      Reason = windows::LastReason();
      return false;
    }
    // The new console takes the standard handles; a redirection keeps them.
    for (int i = 0; i < 2; ++i) {
      if (led[i]) SetStdHandle(kStandard[i], kept[i]);
    }
  }
  PrintOnConsole(led);
  return true;
}

TOutputCapture::~TOutputCapture() { End(); }

bool TOutputCapture::Begin(std::string& Reason) {
  if (fFile != nullptr) return true;
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  const std::wstring name = std::wstring(folder, length) + L"vorelan-server-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            windows::Wide(windows::RandomSuffix()) + L".txt";
  const HANDLE file =
      CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Reason = windows::Failure("fichier temporaire", GetLastError());
    return false;
  }
  fFile = file;
  fSavedStdout = windows::SaveStream(stdout);
  fSavedStderr = windows::SaveStream(stderr);
  for (const DWORD which : kStandard) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
      windows::PointStream(StreamOf(which), copy);
    }
  }
  return true;
}

std::string TOutputCapture::End() {
  if (fFile == nullptr) return {};
  windows::PutStreamBack(stdout, fSavedStdout);
  windows::PutStreamBack(stderr, fSavedStderr);
  fSavedStdout = fSavedStderr = -1;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  SetFilePointer(fFile, 0, nullptr, FILE_BEGIN);
  while (ReadFile(fFile, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(fFile);
  fFile = nullptr;
  return text;
}

}  // namespace vorelan
