// Test doubles for the platform layer: a UDP component that records what is
// sent and lets a test deliver datagrams from chosen senders, and a timer
// factory whose timers run on a fake clock that the test advances by hand,
// and whose wakes wait until the test delivers them.
//
// Typical use:
//   FakeUDPComponent udp;
//   FakeTimerFactory timers;
//   TServerCommunicator comm(&udp, timers, 7000, handler);
//   udp.Deliver("test", "10.0.0.5", 4000);     // hands the datagram to OnReceive
//   timers.Advance(20);                         // fires every timer due
//   timers.DeliverWakes();                      // runs OnWake of each wake posted
//   timers.WaitForWake(5000);                   // the same, once another thread posted
//   udp.Sent()                                  // what left, with destinations
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/timer.h"
#include "platform/udp.h"

namespace vorelan::testing {

// One datagram as the fake saw it leave: its text, its destination and the
// local address it was sent from ("" for the system's choice).
struct SentDatagram {
  std::string Text;
  std::string Address;
  uint16_t Port = 0;
  std::string LocalAddress;
};

class FakeUDPComponent : public TLUDPComponent {
 public:
  // Listen succeeds unless SetListenSucceeds(false), when it fails with the
  // reason of SetListenFailureReason ("Address already in use" by default); a
  // successful Listen(0) binds the port given by SetEphemeralPort (default
  // 40000).
  bool Listen(uint16_t port, const std::string& address, std::string& Reason) override;
  bool Connected() const override { return fConnected; }
  uint16_t LocalPort() const override { return fConnected ? fBoundPort : 0; }
  bool DatagramWaiting() const override { return fMoreWaiting || !fIncoming.empty(); }

  // Records the datagram and returns its size, or 0 (nothing recorded) while
  // sends are refused.
  int SendMessage(const std::string& text, const std::string& address, uint16_t port,
                  const std::string& localAddress) override;

  // Hands a datagram from address:port, sent to the server's localAddress
  // ("": not known), to OnReceive. As a real port, it never re-enters
  // OnReceive: a datagram delivered from inside the handler (a nested event
  // loop) waits until the handler returns.
  void Deliver(const std::string& text, const std::string& address = "127.0.0.1",
               uint16_t port = 5000, const std::string& localAddress = "");
  // Fires OnCanSend, as the socket does when it can accept data again.
  void SignalCanSend();

  // Test controls.
  void SetListenSucceeds(bool succeeds) { fListenSucceeds = succeeds; }
  void SetListenFailureReason(std::string reason) { fListenFailureReason = std::move(reason); }
  void SetConnected(bool connected) { fConnected = connected; }  // e.g. the socket closed
  void SetEphemeralPort(uint16_t port) { fEphemeralPort = port; }
  // Refuses the next `count` sends (0 accepted bytes); -1 refuses until reset with 0.
  void RefuseSends(int count) { fRefuseCount = count; }
  // Whether more datagrams wait to be read than those Deliver still holds
  // (as a socket's buffer does during a burst).
  void SetMoreWaiting(bool waiting) { fMoreWaiting = waiting; }

  // Observations.
  const std::vector<SentDatagram>& Sent() const { return fSent; }
  void ClearSent() { fSent.clear(); }
  int RefusedSends() const { return fRefused; }
  // The ports of every Listen call, in order.
  const std::vector<uint16_t>& ListenCalls() const { return fListenCalls; }
  const std::vector<std::string>& ListenAddresses() const { return fListenAddresses; }

 private:
  struct Incoming {
    std::string Text;
    std::string Address;
    uint16_t Port;
    std::string LocalAddress;
  };
  std::deque<Incoming> fIncoming;
  bool fDelivering = false;
  std::vector<SentDatagram> fSent;
  std::vector<uint16_t> fListenCalls;
  std::vector<std::string> fListenAddresses;
  uint16_t fBoundPort = 0;
  uint16_t fEphemeralPort = 40000;
  bool fListenSucceeds = true;
  std::string fListenFailureReason = "Address already in use";
  bool fConnected = false;
  int fRefuseCount = 0;
  int fRefused = 0;
  bool fMoreWaiting = false;
};

class FakeTimerFactory;

// A timer on the factory's fake clock. Fire() runs OnTimer at once when enabled.
class FakeTimer : public TTimer {
 public:
  FakeTimer(FakeTimerFactory& factory, int id) : fFactory(factory), fId(id) {}
  ~FakeTimer() override;
  void SetInterval(int ms) override { fInterval = ms; }
  int Interval() const override { return fInterval; }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return fEnabled; }

  void Fire();
  int Id() const { return fId; }
  long long NextDue() const { return fNextDue; }
  void SetNextDue(long long due) { fNextDue = due; }

 private:
  FakeTimerFactory& fFactory;
  int fId;
  int fInterval = 1000;
  bool fEnabled = false;
  long long fNextDue = 0;
};

// A wake of the factory: Post() may come from any thread; OnWake runs only
// when the test delivers the posted wakes, on the test's thread.
class FakeWake : public TLoopWake {
 public:
  explicit FakeWake(FakeTimerFactory& factory) : fFactory(factory) {}
  ~FakeWake() override;
  void Post() override;

 private:
  friend class FakeTimerFactory;
  FakeTimerFactory& fFactory;
  bool fPosted = false;  // guarded by the factory's wake mutex
};

class FakeTimerFactory : public TTimerFactory {
 public:
  std::unique_ptr<TTimer> CreateTimer() override;
  std::unique_ptr<TLoopWake> CreateWake() override;

  // Runs OnWake of each wake posted, in the order of their posts (a wake
  // posted again meanwhile, by its OnWake too, runs again), until none
  // waits; how many ran.
  int DeliverWakes();
  // For a test with a real thread that posts: waits up to timeoutMs for a
  // post, then delivers the wakes. False when none came in time.
  bool WaitForWake(int timeoutMs);

  // Moves the clock forward by ms, firing each enabled timer once per elapsed
  // period, in time order (timers due at the same time fire in creation order).
  // Wakes posted are delivered first, and again after each timer fires.
  void Advance(long long ms);
  long long Now() const { return fNow; }
  long long NowMs() const override { return fNow; }

  // The live timers, in creation order; the first live timer with that
  // interval, or nullptr.
  std::vector<FakeTimer*> Timers() const;
  FakeTimer* TimerWithInterval(int ms) const;

 private:
  friend class FakeTimer;
  friend class FakeWake;
  void Forget(FakeTimer* timer);
  void Posted(FakeWake* wake);
  void Forget(FakeWake* wake);
  std::vector<FakeTimer*> fTimers;
  long long fNow = 0;
  int fNextId = 0;

  // The wakes posted and not yet delivered, in the order of their posts:
  // the one state shared with other threads.
  std::mutex fWakeMutex;
  std::condition_variable fWakePosted;
  std::deque<FakeWake*> fPostedWakes;
};

}  // namespace vorelan::testing
