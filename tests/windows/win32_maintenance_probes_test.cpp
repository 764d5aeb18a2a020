// The server with its Win32 windows, under Wine on a virtual display
// (tests/windows/on_virtual_display.sh), on a catalogue of 20,000 articles
// (or VORELAN_PROBE_ARTICLES): while each maintenance button runs, pressed
// on its control, a client's probes ("test;") are all answered. Each run's
// length and the worst wait of a probe during it are printed, not judged.
// First: Winsock and <windows.h>, then the SendMessage macro taken back
// before any header declares the UDP component's SendMessage.
#include "platform/win32/win32_event_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/server/vorelan_server_unit.h"
#include "app/views/trace_form.h"
#include "app/win32/windows/server_windows.h"
#include "log/ltrace_unit.h"
#include "platform/os/windows/system_text.h"
#include "platform/win32/win32_timer.h"
#include "platform/win32/win32_udp_component.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/maintenance_probe_checks.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

int ArticleCount() {
  const char* count = std::getenv("VORELAN_PROBE_ARTICLES");
  return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 20000;
}

TEST(Win32MaintenanceProbes, EveryProbeIsAnsweredWhileEachButtonRuns) {
  testing::TTempDir dir(testing::TDirUse::AsCurrent);
  std::filesystem::create_directories(dir / "Data");
  testing::WriteWholeFile(dir / "Data" / "Parametres.ini", "[general]\r\nArticlesServerPort=0\r\n");
  ASSERT_TRUE(testing::TCatalogueGenerator().WriteFile(
      testing::Utf8Name(dir / "Data" / "Articles.xml"), ArticleCount()));

  TWin32EventWindow events;
  TWin32TimerFactory timers(events);
  TWin32UDPComponent udp(events);
  TArticles_Form form(&udp, timers);
  std::string reason;
  ASSERT_TRUE(form.FormCreate(reason)) << reason;
  TTrace_Form trace;
  M->SetTraceMemo(&trace.Trace_Memo);
  {
    std::unique_ptr<TWin32ServerWindows> windows = ShowServerWindows(form.Controls(), trace, [] {});
    windows->Main().ConfirmCheck = [] { return true; };
    // The loop of the windowed program: the keyboard among the controls,
    // then every message dispatched, one at a time.
    const auto turnUntil = [&](const auto& Done, int Ms) {
      const long long deadline = testing::SteadyMs() + Ms;
      MSG message;
      while (!Done()) {
        if (testing::SteadyMs() > deadline) return false;
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
          MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
          continue;
        }
        if (windows->HandleKeyboard(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      return true;
    };
    // As the operator's click does: on the button's own control.
    const auto press = [&](const char* Caption) {
      const HWND button = FindWindowExW(windows->Main().Handle(), nullptr, L"Button",
                                        windows::Wide(Caption).c_str());
      ASSERT_NE(button, nullptr) << Caption;
      SendMessageW(button, BM_CLICK, 0, 0);
    };
    testing::ExpectEveryProbeAnswered(
        testing::PressEachButton(form, udp.LocalPort(), press, turnUntil));
  }
  M->SetTraceMemo(nullptr);
  form.FormClose();
  EXPECT_TRUE(form.CatalogueSavedAtClose()) << form.CloseProblem();
}

}  // namespace
}  // namespace vorelan
