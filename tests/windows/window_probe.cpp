// What the scripts that check the server's windows under Wine see of them
// (second_start_check.sh, scripts/windows-installer-check): the windows of a
// title on the display, their state, every window shown, and the running
// copies of a program.
//
//   window_probe.exe windows          every visible top-level window, one a
//                                     line: its program's file, a tab, its
//                                     title (a console's window included)
//   window_probe.exe count TITLE      the visible top-level windows so titled
//   window_probe.exe state TITLE      "iconic=0|1 foreground=0|1" of the first
//   window_probe.exe minimize TITLE   minimises each of them
//   window_probe.exe text TITLE       the texts of the first one's controls (a
//                                     message box's words), one a line
//   window_probe.exe close TITLE      closes each of them (a box: as OK does)
//   window_probe.exe processes FILE   the running processes of program FILE
//   window_probe.exe front SECONDS    a window titled "Probe" in front of the
//                                     others, for SECONDS
//   window_probe.exe sleep SECONDS    nothing, for SECONDS: Wine ends its
//                                     services once no program runs
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const char* AText) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, AText, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, AText, -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length > 0 ? length - 1 : 0));
  return wide;
}

struct TSearch {
  std::wstring Title;
  std::vector<HWND> Found;
};

BOOL CALLBACK Collect(HWND AWindow, LPARAM AContext) {
  auto* search = reinterpret_cast<TSearch*>(AContext);
  wchar_t title[256] = L"";
  GetWindowTextW(AWindow, title, 256);
  if (IsWindowVisible(AWindow) && search->Title == title) search->Found.push_back(AWindow);
  return TRUE;
}

std::vector<HWND> WindowsTitled(const std::wstring& ATitle) {
  TSearch search{ATitle, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

BOOL CALLBACK PrintText(HWND AControl, LPARAM) {
  wchar_t text[4096] = L"";
  if (GetWindowTextW(AControl, text, 4096) > 0) {
    char utf8[16384];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr) > 0) {
      std::printf("%s\n", utf8);
    }
  }
  return TRUE;
}

std::string Utf8(const wchar_t* AText) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, AText, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, AText, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(length > 0 ? length - 1 : 0));
  return utf8;
}

// The file name of the program that runs AProcess ("?" when it cannot be
// asked).
std::string ProgramFile(DWORD AProcess) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, AProcess);
  if (process == nullptr) return "?";
  wchar_t path[MAX_PATH] = L"";
  DWORD length = MAX_PATH;
  const BOOL known = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  if (!known) return "?";
  const wchar_t* name = wcsrchr(path, L'\\');
  return Utf8(name != nullptr ? name + 1 : path);
}

BOOL CALLBACK PrintShown(HWND AWindow, LPARAM) {
  if (!IsWindowVisible(AWindow)) return TRUE;
  wchar_t title[256] = L"";
  GetWindowTextW(AWindow, title, 256);
  DWORD process = 0;
  GetWindowThreadProcessId(AWindow, &process);
  std::printf("%s\t%s\n", ProgramFile(process).c_str(), Utf8(title).c_str());
  return TRUE;
}

int Processes(const std::wstring& AFile) {
  int count = 0;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (CompareStringOrdinal(entry.szExeFile, -1, AFile.c_str(), -1, TRUE) == CSTR_EQUAL) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// A window of this program's in front, its messages served, for ASeconds.
int Front(int ASeconds) {
  const HWND window =
      CreateWindowExW(0, L"STATIC", L"Probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200, 300, 200,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return 1;
  SetForegroundWindow(window);
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ASeconds) * 1000;
  while (GetTickCount64() < end) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(20);
  }
  DestroyWindow(window);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "windows") {
    EnumWindows(PrintShown, 0);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: window_probe.exe windows\n"
                 "       window_probe.exe count|state|minimize|text|close|processes|front|sleep "
                 "ARGUMENT\n");
    return 2;
  }
  const std::string what = argv[1];
  const std::wstring argument = Wide(argv[2]);
  if (what == "front") return Front(std::atoi(argv[2]));
  if (what == "sleep") {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if (what == "processes") {
    std::printf("%d\n", Processes(argument));
    return 0;
  }
  const std::vector<HWND> windows = WindowsTitled(argument);
  if (what == "count") {
    std::printf("%zu\n", windows.size());
  } else if (what == "state") {
    if (windows.empty()) return 1;
    std::printf("iconic=%d foreground=%d\n", IsIconic(windows[0]) ? 1 : 0,
                GetForegroundWindow() == windows[0] ? 1 : 0);
  } else if (what == "minimize") {
    for (const HWND window : windows) ShowWindow(window, SW_MINIMIZE);
  } else if (what == "text") {
    if (windows.empty()) return 1;
    EnumChildWindows(windows[0], PrintText, 0);
  } else if (what == "close") {
    for (const HWND window : windows) PostMessageW(window, WM_CLOSE, 0, 0);
  } else {
    return 2;
  }
  return 0;
}
