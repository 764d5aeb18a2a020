#include "app/win32/win32_server_platform.h"

#include "app/catalogue/data_files.h"
#include "app/server/vorelan_server_unit.h"
#include "app/win32/start_failure_text.h"
#include "platform/message_box.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

// Whether the process's window station is one the user sees (a service's
// is not).
bool InteractiveSession() {
  USEROBJECTFLAGS flags{};
  const HWINSTA station = GetProcessWindowStation();
  return station != nullptr &&
         GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

// Whether a top-level window can be made: Wine without an X display makes
// none, and the server then runs without windows as it does on Linux.
bool WindowsCanBeMade() {
  const HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  return true;
}

TOperatorLanguage OperatorLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH ? TOperatorLanguage::French
                                                                  : TOperatorLanguage::English;
}

}  // namespace

TWin32ServerPlatform::TWin32ServerPlatform() = default;

TWin32ServerPlatform::~TWin32ServerPlatform() {
  CloseWindows();
  fSign.reset();
  fWindows.reset();
  fUdp.reset();
  fTimers.reset();
  fEvents.reset();
}

bool TWin32ServerPlatform::HasDisplay() const {
  return HaveWin32Windows() && InteractiveSession() && WindowsCanBeMade();
}

bool TWin32ServerPlatform::HasWindows() const { return HaveWin32Windows(); }

void TWin32ServerPlatform::Start(int&, char**, bool AHeadless, const std::string& AProgramName) {
  fTitle = AProgramName;
  fEvents = std::make_unique<TWin32EventWindow>();
  fTimers = std::make_unique<TWin32TimerFactory>(*fEvents);
  fUdp = std::make_unique<TWin32UDPComponent>(*fEvents);
  if (!AHeadless) fWindows = MakeWin32Windows(AProgramName);
  // From now on a second start on the same data finds this server, even
  // while it loads the catalogue: its windows come in front when shown.
  if (fWindows) {
    fSign = std::make_unique<TWin32RunningServerSign>(CONST_DATA_DIRNAME,
                                                      [this] { fWindows->Raise(); });
  }
}

void TWin32ServerPlatform::ShowError(const std::string& AText) {
  if (fWindows) {
    fWindows->ShowError(AText);
  } else {
    ShowMessageOnStderr(AText);
  }
}

void TWin32ServerPlatform::ShowFatal(const std::string& AText) {
  if (fWindows) {
    fWindows->ShowFatal(AText);
  } else {
    ShowMessageOnStderr(AText);
  }
}

void TWin32ServerPlatform::ShowStartFailure(const TStartFailure& AFailure) {
  // Before Start (a second start, a wrong folder), the box is titled as
  // the windows would be.
  const std::string title = fTitle.empty() ? "vorelan-server" : fTitle;
  const std::string text = StartFailureText(AFailure, OperatorLanguage(), Win32FullPath);
  MessageBoxW(nullptr, windows::Wide(text).c_str(), windows::Wide(title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TASKMODAL);
}

bool TWin32ServerPlatform::RaiseRunningServer(const std::string& ADataDir) {
  return vorelan::RaiseRunningServer(ADataDir);
}

void TWin32ServerPlatform::ShowWindows(TArticles_Form& AForm, TTrace_Form& ATrace,
                                       std::function<void()> OnClose) {
  if (fWindows) fWindows->ShowWindows(AForm.Controls(), ATrace, std::move(OnClose));
}

void TWin32ServerPlatform::CloseWindows() {
  fSign.reset();
  if (fWindows) fWindows->CloseWindows();
}

void TWin32ServerPlatform::WatchStopRequests(std::intptr_t AHandle, std::function<void()> OnStop) {
  fEvents->WatchStop(reinterpret_cast<HANDLE>(AHandle), std::move(OnStop));
}

int TWin32ServerPlatform::Run() {
  fStatus = 0;
  MSG message;
  // GetMessageW returns 0 on WM_QUIT and -1 on failure; comparing with > 0 ends the loop on both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A key the windows have handled must not be dispatched too, or the control would receive it a
    // second time.
    if (fWindows && fWindows->HandleKeyboard(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return fStatus;
}

// WM_QUIT ends the loop; a modal box's own loop that meets it ends first and
// posts it again.
void TWin32ServerPlatform::Exit(int AStatus) {
  fStatus = AStatus;
  PostQuitMessage(AStatus);
}

}  // namespace vorelan
