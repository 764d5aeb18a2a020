// Shows the server's two windows on Windows, filled as a running server
// fills them, for a check under Wine on a virtual display
// (tests/windows/server_windows_check.sh): it prints where each button is,
// then one line per button clicked, and the error box shown; it ends when the
// main window is closed, when a file named "stop" appears in the working
// directory, or after a time limit.
//
//   server_windows_check.exe [SECONDS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/views/articles_form_controls.h"
#include "app/views/trace_form.h"
#include "app/win32/windows/server_windows.h"
#include "platform/os/windows/system_text.h"
#include "platform/win32/win32_error_box.h"

namespace {

using namespace vorelan;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void SayWhere(const std::string& name, HWND control) {
  RECT box{};
  GetWindowRect(control, &box);
  Say("button " + name + " " + std::to_string((box.left + box.right) / 2) + " " +
      std::to_string((box.top + box.bottom) / 2));
}

void SayFrame(const std::string& name, HWND window) {
  RECT box{};
  GetWindowRect(window, &box);
  Say("window " + name + " " + std::to_string(box.left) + " " + std::to_string(box.top) + " " +
      std::to_string(box.right) + " " + std::to_string(box.bottom));
}

// The close box of a window's caption, drawn by Wine at its top right.
void SayWhereCloseBoxIs(const std::string& name, HWND window) {
  RECT box{};
  GetWindowRect(window, &box);
  const int frame = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  const int button = GetSystemMetrics(SM_CXSIZE);
  Say("button " + name + " " + std::to_string(box.right - frame - button / 2) + " " +
      std::to_string(box.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2));
}

void Fill(TArticlesFormControls& controls, TTrace_Form& trace) {
  controls.Label1.SetCaption("date du lancement : 15/12/2026 23:40:00");
  controls.Status_Label.SetCaption(
      "en écoute sur 0.0.0.0:7000 · 1204 articles · 2 clients · "
      "dernier enregistrement : 15/12/2026 23:41:07");
  controls.Articles_Memo.Add("listening on port 7000");
  for (int i = 1; i <= 40; ++i) {
    controls.Articles_Memo.Add("GETARTICLE;" + std::to_string(100000 + i) + " de 127.0.0.1");
    controls.Articles_Memo.Add("  -> GETARTICLE;" + std::to_string(100000 + i) +
                               ";Doliprane 1000 mg comprimés;2,18;3,45;1,58;0,012;");
  }
  controls.Articles_Memo.Add("a line\nwith a break and a very long tail: " + std::string(200, '='));
  for (int i = 1; i <= 5; ++i) controls.Memo1.Add("art " + std::to_string(i));
  controls.ProgressBar1.SetMax(100);
  controls.ProgressBar1.SetPosition(40);
  trace.Trace_Memo.Add("chargement de ./Data/Articles.xml");
  trace.Trace_Memo.Add("---Warning---");
  trace.Trace_Memo.Add("TListOfPairOfStrings.getValue: parametre n'existe pas : Port");
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
  TArticlesFormControls controls;
  TTrace_Form trace;
  Fill(controls, trace);

  TWin32ErrorBox errorBox("vorelan-server");
  const std::vector<std::pair<const char*, TButton*>> buttons = {
      {"Button2", &controls.Button2},
      {"CheckBaseAndCorrige_Button", &controls.CheckBaseAndCorrige_Button},
      {"Button3", &controls.Button3},
      {"Button4", &controls.Button4},
      {"Button1", &controls.Button1},
      {"LoadFromDB_Button", &controls.LoadFromDB_Button}};
  for (const auto& [name, button] : buttons) {
    button->OnClick = [name = std::string(name)] { Say("clicked " + name); };
  }
  controls.Button2.OnClick = [&] {
    Say("clicked Button2");
    controls.Articles_Memo.Clear();
  };
  controls.Button3.OnClick = [&] {
    Say("clicked Button3");
    for (int i = 6; i <= 30; ++i) controls.Memo1.Add("art " + std::to_string(i));
    controls.ProgressBar1.SetPosition(100);
  };
  controls.Button1.OnClick = [&] {
    Say("clicked Button1");
    errorBox.Show("TArticles_Form.UpdateArticle : il faut 7 champs");
    errorBox.Show("Vorelan_Server.AddBarCode : mauvais code CIP : 12345");
    SayWhere("ErrorBox.OK", FindWindowExW(errorBox.Handle(), nullptr, L"Button", L"OK"));
    Say("error box shown");
  };
  trace.Button1.OnClick = [&] {
    Say("clicked Trace_Form.Button1");
    trace.Trace_Memo.Clear();
  };

  bool closed = false;
  auto windows = ShowServerWindows(controls, trace, [&] {
    Say("main window closed");
    closed = true;
    PostQuitMessage(0);
  });
  // The check answers the confirmation itself: the question box would need
  // a keyboard the virtual display does not reliably give.
  windows->Main().ConfirmCheck = [] {
    Say("confirmation asked");
    return true;
  };

  // Where each button is on the screen, found by its caption.
  for (const auto& [name, button] : buttons) {
    SayWhere(name, FindWindowExW(windows->Main().Handle(), nullptr, L"Button",
                                 windows::Wide(button->Caption()).c_str()));
  }
  SayWhere("TraceButton", windows->Main().TraceButton());
  SayWhere("Trace_Form.Button1",
           FindWindowExW(windows->Trace().Handle(), nullptr, L"Button", L"clear"));
  SayWhereCloseBoxIs("MainCloseBox", windows->Main().Handle());
  // Where the windows are, and the screen's work area they must be inside.
  SayFrame("Main", windows->Main().Handle());
  SayFrame("Trace", windows->Trace().Handle());
  const RECT area = windows->Main().WorkArea();
  Say("work area " + std::to_string(area.left) + " " + std::to_string(area.top) + " " +
      std::to_string(area.right) + " " + std::to_string(area.bottom));
  Say("windows shown");

  bool boxSeen = false;
  SetTimer(nullptr, 0, 200, nullptr);
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr) {
      if (GetFileAttributesW(L"stop") != INVALID_FILE_ATTRIBUTES) break;
      if (errorBox.Visible()) boxSeen = true;
      if (boxSeen && !errorBox.Visible()) {
        Say("error box acknowledged");
        boxSeen = false;
      }
      if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
        Say("time limit");
        break;
      }
      continue;
    }
    if (windows->HandleKeyboard(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  Say(closed ? "ended by closing" : "ended");
  return 0;
}
