// The Win32 socket component on 127.0.0.1: the door's socket, its events
// carried by the event window's messages, keeping the contract every port's
// component keeps, and what it refuses.
#include "platform/win32/win32_udp_component.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/win32/win32_timer.h"

#include "tests/support/udp_component_contract.h"

namespace vorelan {
namespace {

void DispatchWaiting() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Runs the messages until Done holds or Ms pass; true when it held.
bool DispatchUntil(const std::function<bool()>& Done, int Ms = 5000) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(Ms);
  while (!Done()) {
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    DispatchWaiting();
  }
  return true;
}

bool RunWin32Until(const std::function<bool()>& Done, int Ms) { return DispatchUntil(Done, Ms); }

TEST(Win32UDPComponent, ReceivesWithTheSenderAndRepliesToIt) {
  TWin32EventWindow window;
  TWin32UDPComponent udp(window);
  testing::ExpectReceivesWithTheSenderAndRepliesToIt(udp, RunWin32Until);
}

TEST(Win32UDPComponent, NeverReentersWhileADatagramIsHandled) {
  TWin32EventWindow window;
  TWin32UDPComponent udp(window);
  TWin32TimerFactory timers(window);
  testing::ExpectNeverReentersWhileADatagramIsHandled(udp, timers, RunWin32Until);
}

TEST(Win32UDPComponent, ASocketListenedOnDuringAHandlerIsReadAfterIt) {
  TWin32EventWindow window;
  TWin32UDPComponent udp(window);
  testing::ExpectASocketListenedOnDuringAHandlerIsReadAfterIt(udp, RunWin32Until);
}

TEST(Win32UDPComponent, WithoutAHandlerDroppedAndABurstHandledWhole) {
  TWin32EventWindow window;
  TWin32UDPComponent udp(window);
  testing::ExpectWithoutAHandlerDroppedAndABurstHandledWhole(
      udp, TWin32UDPComponent::kMaxDatagramsPerEvent * 3, RunWin32Until);
}

TEST(Win32UDPComponent, RefusesWhatCannotWorkAndSaysWhy) {
  TWin32EventWindow window;
  TWin32UDPComponent first(window);
  TWin32EventWindow otherWindow;
  TWin32UDPComponent second(otherWindow);
  testing::ExpectRefusesWhatCannotWorkAndSaysWhy(first, second);
}

}  // namespace
}  // namespace vorelan
