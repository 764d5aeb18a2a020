/*
 * Stands in for the network and the clock in memory: datagrams pass through queues, and time moves
 * only when Advance is called. Timers and wakes hold a reference to their factory, which holds raw
 * pointers back, so their destructors call Forget and the factory must outlive them. Wakes posted
 * by other threads reach the test through one queue under fWakeMutex; timers and the clock have no
 * lock and belong to the test's thread.
 */
#include "tests/support/fake_platform.h"

#include <algorithm>
#include <chrono>

namespace vorelan::testing {

bool FakeUDPComponent::Listen(uint16_t port, const std::string& address, std::string& Reason) {
  fListenCalls.push_back(port);
  fListenAddresses.push_back(address);
  if (!fListenSucceeds) {
    // A failed Listen also ends an earlier success: LocalPort() then gives 0, though fBoundPort
    // keeps its old value.
    fConnected = false;
    Reason = fListenFailureReason;
    return false;
  }
  fConnected = true;
  fBoundPort = port == 0 ? fEphemeralPort : port;
  return true;
}

int FakeUDPComponent::SendMessage(const std::string& text, const std::string& address,
                                  uint16_t port, const std::string& localAddress) {
  if (fRefuseCount != 0) {
    // A count of 2 refuses two sends and records the third; -1 is never counted down, so it lasts.
    if (fRefuseCount > 0) --fRefuseCount;
    ++fRefused;
    return 0;
  }
  fSent.push_back({text, address, port, localAddress});
  return static_cast<int>(text.size());
}

void FakeUDPComponent::Deliver(const std::string& text, const std::string& address, uint16_t port,
                               const std::string& localAddress) {
  fIncoming.push_back({text, address, port, localAddress});
  if (fDelivering) return;
  fDelivering = true;
  while (!fIncoming.empty()) {
    const Incoming next = std::move(fIncoming.front());
    // Popped before the handler runs, so DatagramWaiting() asked from inside it counts only the
    // datagrams still behind this one.
    fIncoming.pop_front();
    if (OnReceive) OnReceive(next.Text, next.Address, next.Port, next.LocalAddress);
  }
  fDelivering = false;
}

void FakeUDPComponent::SignalCanSend() {
  if (OnCanSend) OnCanSend();
}

FakeTimer::~FakeTimer() { fFactory.Forget(this); }

void FakeTimer::SetEnabled(bool enabled) {
  // Only the change from off to on sets the due time; enabling a running timer again does not
  // postpone it.
  if (enabled && !fEnabled) fNextDue = fFactory.Now() + fInterval;
  fEnabled = enabled;
}

void FakeTimer::Fire() {
  if (fEnabled && OnTimer) OnTimer();
}

std::unique_ptr<TTimer> FakeTimerFactory::CreateTimer() {
  auto timer = std::make_unique<FakeTimer>(*this, fNextId++);
  fTimers.push_back(timer.get());
  return timer;
}

void FakeTimerFactory::Forget(FakeTimer* timer) {
  fTimers.erase(std::remove(fTimers.begin(), fTimers.end(), timer), fTimers.end());
}

FakeWake::~FakeWake() { fFactory.Forget(this); }

void FakeWake::Post() { fFactory.Posted(this); }

std::unique_ptr<TLoopWake> FakeTimerFactory::CreateWake() {
  return std::make_unique<FakeWake>(*this);
}

void FakeTimerFactory::Posted(FakeWake* wake) {
  {
    const std::lock_guard<std::mutex> lock(fWakeMutex);
    // Posts before the delivery are merged, as a real loop merges them.
    if (wake->fPosted) return;
    wake->fPosted = true;
    fPostedWakes.push_back(wake);
  }
  fWakePosted.notify_all();
}

void FakeTimerFactory::Forget(FakeWake* wake) {
  const std::lock_guard<std::mutex> lock(fWakeMutex);
  fPostedWakes.erase(std::remove(fPostedWakes.begin(), fPostedWakes.end(), wake),
                     fPostedWakes.end());
}

int FakeTimerFactory::DeliverWakes() {
  int delivered = 0;
  while (true) {
    // One at a time: an OnWake may post, or destroy, another wake.
    FakeWake* next = nullptr;
    {
      const std::lock_guard<std::mutex> lock(fWakeMutex);
      if (fPostedWakes.empty()) return delivered;
      next = fPostedWakes.front();
      fPostedWakes.pop_front();
      // Cleared before OnWake runs, so a Post from inside it queues the wake again instead of
      // being merged away.
      next->fPosted = false;
    }
    ++delivered;
    // Runs with fWakeMutex released, since Post and a wake's destructor both lock it.
    if (next->OnWake) next->OnWake();
  }
}

bool FakeTimerFactory::WaitForWake(int timeoutMs) {
  {
    std::unique_lock<std::mutex> lock(fWakeMutex);
    if (!fWakePosted.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return !fPostedWakes.empty(); })) {
      return false;
    }
  }
  DeliverWakes();
  return true;
}

void FakeTimerFactory::Advance(long long ms) {
  const long long target = fNow + ms;
  while (true) {
    DeliverWakes();
    // The earliest enabled timer due by the target; timers may be created or
    // destroyed by a handler, so look again after each firing.
    FakeTimer* next = nullptr;
    for (FakeTimer* t : fTimers) {
      if (!t->Enabled() || t->NextDue() > target) continue;
      if (!next || t->NextDue() < next->NextDue()) next = t;
    }
    if (!next) break;
    fNow = next->NextDue();
    // Rescheduled before firing, so the handler may change or destroy the timer. Enabled at 0 with
    // interval 20, Advance(50) fires it at 20 and 40 and leaves it due at 60. The minimum of 1
    // lets the loop end with interval 0.
    next->SetNextDue(fNow + std::max(1, next->Interval()));
    next->Fire();
  }
  fNow = target;
  DeliverWakes();
}

std::vector<FakeTimer*> FakeTimerFactory::Timers() const { return fTimers; }

FakeTimer* FakeTimerFactory::TimerWithInterval(int ms) const {
  for (FakeTimer* t : fTimers) {
    if (t->Interval() == ms) return t;
  }
  return nullptr;
}

}  // namespace vorelan::testing
