/*
 * Stands in for the network and for time, so that a test decides when a datagram arrives and when
 * a timer is due. Delivered datagrams pass through a queue to OnReceive, and sent ones are kept in
 * a list unless refusals are set. Timers register with their factory by plain pointer and
 * unregister when destroyed, so the factory must outlive them.
 */
#include "tests/support/fake_platform.h"

#include <algorithm>

namespace vorelan::testing {

bool FakeUDPComponent::Listen(uint16_t port, const std::string& address, std::string& Reason) {
  fListenCalls.push_back(port);
  fListenAddresses.push_back(address);
  if (!fListenSucceeds) {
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
    // Taken out of the queue before the call, because the handler may append to it through a
    // nested Deliver.
    const Incoming next = std::move(fIncoming.front());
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
  // Only the change from off to on sets a due time, so enabling a running timer again does not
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

void FakeTimerFactory::Advance(long long ms) {
  const long long target = fNow + ms;
  while (true) {
    // The earliest enabled timer due by the target; timers may be created or
    // destroyed by a handler, so look again after each firing.
    FakeTimer* next = nullptr;
    for (FakeTimer* t : fTimers) {
      if (!t->Enabled() || t->NextDue() > target) continue;
      if (!next || t->NextDue() < next->NextDue()) next = t;
    }
    if (!next) break;
    fNow = next->NextDue();
    // Rescheduled before firing, since the handler may destroy the timer. An interval of 0 counts
    // as 1 ms, so the clock still moves on. A 20 ms timer enabled at 0 fires at 20 and 40 during
    // Advance(50), which ends at 50.
    next->SetNextDue(fNow + std::max(1, next->Interval()));
    next->Fire();
  }
  fNow = target;
}

std::vector<FakeTimer*> FakeTimerFactory::Timers() const { return fTimers; }

FakeTimer* FakeTimerFactory::TimerWithInterval(int ms) const {
  for (FakeTimer* t : fTimers) {
    if (t->Interval() == ms) return t;
  }
  return nullptr;
}

}  // namespace vorelan::testing
