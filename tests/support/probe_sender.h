// A client that probes a server while something else goes on there (a
// maintenance run pressed in its window): from a thread of its own, the
// request "test;" again and again, each sent once the last one is answered
// or given up, and when each left and came back. For the window tests of
// both ports and the benchmark of the maintenance buttons.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vorelan::testing {

// Milliseconds on the steady clock, shared by the prober and the test that
// notes when a run began and ended.
long long SteadyMs();

struct TProbe {
  long long SentMs = 0;
  long long RepliedMs = 0;  // when the reply came (or the wait was given up)
  bool Answered = false;
  long long DelayMs() const { return RepliedMs - SentMs; }
};

class TProbeSender {
 public:
  // Probes 127.0.0.1:APort every AIntervalMs (the time from one reply to
  // the next probe), each waiting at most ATimeoutMs for its reply.
  explicit TProbeSender(uint16_t APort, int AIntervalMs = 10, int ATimeoutMs = 5000);
  ~TProbeSender();
  TProbeSender(const TProbeSender&) = delete;
  TProbeSender& operator=(const TProbeSender&) = delete;

  // Asks the probes to end once the one under way is answered or given up;
  // Ended() tells when they have. A server on this thread's loop must keep
  // turning until then: the last probe waits for its reply.
  void RequestStop() { fStop = true; }
  bool Ended() const { return fEnded; }
  // Ends the probes and waits for the thread.
  void Stop();
  // The probes so far, in order.
  std::vector<TProbe> Probes() const;
  // Those sent from AFromMs to AToMs.
  std::vector<TProbe> SentBetween(long long AFromMs, long long AToMs) const;
  // The longest wait of those, answered or not.
  static long long WorstDelayMs(const std::vector<TProbe>& AProbes);

 private:
  void Probe(uint16_t APort, int AIntervalMs, int ATimeoutMs);

  std::atomic<bool> fStop{false};
  std::atomic<bool> fEnded{false};
  mutable std::mutex fMutex;
  std::vector<TProbe> fProbes;
  // Started last, once the rest is made.
  std::thread fThread;
};

}  // namespace vorelan::testing
