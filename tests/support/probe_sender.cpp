/*
 * Runs a thread that sends a server one request at a time and records when each left and came
 * back. Probe appends finished records under the mutex and Probes copies them out under the same
 * lock, so a test can read them while probing goes on. Setting fStop ends the loop after the
 * current round; Stop also joins the thread.
 */
#include "tests/support/probe_sender.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "tools/protocol_client.h"

namespace vorelan::testing {

long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TProbeSender::TProbeSender(uint16_t APort, int AIntervalMs, int ATimeoutMs)
    : fThread([this, APort, AIntervalMs, ATimeoutMs] { Probe(APort, AIntervalMs, ATimeoutMs); }) {}

TProbeSender::~TProbeSender() { Stop(); }

void TProbeSender::Stop() {
  fStop = true;
  // The joinable test lets the destructor call Stop again after a test already has.
  if (fThread.joinable()) fThread.join();
}

std::vector<TProbe> TProbeSender::Probes() const {
  const std::lock_guard<std::mutex> lock(fMutex);
  return fProbes;
}

std::vector<TProbe> TProbeSender::SentBetween(long long AFromMs, long long AToMs) const {
  std::vector<TProbe> sent;
  for (const TProbe& probe : Probes()) {
    if (probe.SentMs >= AFromMs && probe.SentMs <= AToMs) sent.push_back(probe);
  }
  return sent;
}

long long TProbeSender::WorstDelayMs(const std::vector<TProbe>& AProbes) {
  long long worst = 0;
  for (const TProbe& probe : AProbes) worst = std::max(worst, probe.DelayMs());
  return worst;
}

void TProbeSender::Probe(uint16_t APort, int AIntervalMs, int ATimeoutMs) {
  client::TRequestOptions options;
  options.Port = APort;
  options.TimeoutMs = ATimeoutMs;
  while (!fStop) {
    TProbe probe;
    probe.SentMs = SteadyMs();
    const client::TRequestResult result = client::SendRequest(options, "test", std::string());
    probe.RepliedMs = SteadyMs();
    probe.Answered = result.Ok && result.Reply == "ok";
    {
      // Locked only for the append, so a reader never waits out a request, and a probe still under
      // way is not listed.
      const std::lock_guard<std::mutex> lock(fMutex);
      fProbes.push_back(probe);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(AIntervalMs));
  }
  fEnded = true;
}

}  // namespace vorelan::testing
