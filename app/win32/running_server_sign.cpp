#include "app/win32/running_server_sign.h"

#include "platform/os/windows/system_text.h"
#include "platform/win32/win32_window_class.h"

namespace vorelan {

namespace {

constexpr wchar_t kSignClass[] = L"VorelanServerRunning";
// Sent by the second start; answered with kRaised.
constexpr UINT kRaiseMessage = WM_APP + 40;
constexpr LRESULT kRaised = 0x5652;  // "VR"
// A server still loading its catalogue answers once the load is done.
constexpr UINT kAnswerTimeoutMs = 20000;

// The sign's name: the folder's full path, the same letters whatever their
// case (Windows' names are).
std::wstring SignName(const std::string& AFolder) {
  std::wstring name = windows::Wide(Win32FullPath(AFolder));
  if (!name.empty()) CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  return name;
}

}  // namespace

std::string Win32FullPath(const std::string& AName) {
  const std::wstring name = windows::Wide(AName);
  const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return AName;
  std::wstring full(length, L'\0');
  const DWORD got = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
  if (got == 0 || got >= length) return AName;
  full.resize(got);
  // "C:\Pharmacie\Data\" and "C:\Pharmacie\Data" are one folder.
  if (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return windows::Utf8(full);
}

TWin32RunningServerSign::TWin32RunningServerSign(const std::string& AFolder,
                                                 std::function<void()> OnRaise)
    : fRaise(std::move(OnRaise)) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterHiddenWindowClass(kSignClass, Procedure);
  fWindow = CreateWindowExW(0, kSignClass, SignName(AFolder).c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, instance, this);
}

TWin32RunningServerSign::~TWin32RunningServerSign() {
  if (fWindow != nullptr) DestroyWindow(fWindow);
}

LRESULT CALLBACK TWin32RunningServerSign::Procedure(HWND AWindow, UINT AMessage, WPARAM W,
                                                    LPARAM L) {
  if (AMessage == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(L);
    SetWindowLongPtrW(AWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self =
      reinterpret_cast<TWin32RunningServerSign*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
  if (AMessage == kRaiseMessage && self != nullptr) {
    if (self->fRaise) self->fRaise();
    return kRaised;
  }
  return DefWindowProcW(AWindow, AMessage, W, L);
}

bool RaiseRunningServer(const std::string& AFolder) {
  const HWND sign = FindWindowExW(HWND_MESSAGE, nullptr, kSignClass, SignName(AFolder).c_str());
  if (sign == nullptr) return false;
  // This process was just started by the operator and may take the
  // foreground: it lets the running server take it instead.
  DWORD process = 0;
  GetWindowThreadProcessId(sign, &process);
  AllowSetForegroundWindow(process);
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(sign, kRaiseMessage, 0, 0, SMTO_BLOCK, kAnswerTimeoutMs, &answer) !=
             0 &&
         static_cast<LRESULT>(answer) == kRaised;
}

}  // namespace vorelan
