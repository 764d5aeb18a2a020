// Small stand-ins for the timer factory and the UDP component, enough to
// build the main window without an event loop or a socket.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/timer.h"
#include "platform/udp.h"

namespace vorelan::testing_app {

class TFakeTimer : public TTimer {
 public:
  void SetInterval(int ms) override { fInterval = ms; }
  int Interval() const override { return fInterval; }
  void SetEnabled(bool enabled) override { fEnabled = enabled; }
  bool Enabled() const override { return fEnabled; }
  void Fire() {
    if (fEnabled && OnTimer) OnTimer();
  }

 private:
  int fInterval = 1000;
  bool fEnabled = false;
};

class TFakeTimerFactory : public TTimerFactory {
 public:
  std::unique_ptr<TTimer> CreateTimer() override {
    auto timer = std::make_unique<TFakeTimer>();
    Timers.push_back(timer.get());
    return timer;
  }
  // Not owned: the timers belong to whoever created them.
  std::vector<TFakeTimer*> Timers;
};

class TFakeUdp : public TLUDPComponent {
 public:
  bool Listen(uint16_t port, const std::string&) override {
    ListenedPorts.push_back(port);
    fConnected = true;
    return true;
  }
  bool Connected() const override { return fConnected; }
  uint16_t LocalPort() const override { return ListenedPorts.empty() ? 0 : ListenedPorts.back(); }
  int SendMessage(const std::string& text, const std::string&, uint16_t) override {
    Sent.push_back(text);
    return static_cast<int>(text.size());
  }

  std::vector<uint16_t> ListenedPorts;
  std::vector<std::string> Sent;

 private:
  bool fConnected = false;
};

}  // namespace vorelan::testing_app
