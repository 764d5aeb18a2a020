// The real server on loopback, driven like a client: round trip of the bare
// probe and of "test;", and how many probes per second it answers under a
// bounded flood (a fixed number of probes, a fixed number in flight).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_peer.h"

namespace vorelan::bench {
namespace {

using testing::TUdpPeer;

uint16_t gPort = 0;

// Room for a flood of replies waiting to be read.
constexpr int kReceiveBuffer = 4 << 20;

void RoundTrip(benchmark::State& state, const std::string& request, const std::string& expected) {
  TUdpPeer socket("127.0.0.1", kReceiveBuffer);
  std::string reply;
  int64_t lost = 0;
  for (auto _ : state) {
    socket.SendTo(gPort, request);
    if (!socket.Receive(reply, 1000) || reply != expected) ++lost;
  }
  state.counters["lost"] = static_cast<double>(lost);
}

void BM_BareProbeRoundTrip(benchmark::State& state) { RoundTrip(state, "test", "ok"); }
BENCHMARK(BM_BareProbeRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(5000)->UseRealTime();

// "test;" goes through the dispatcher and the 20 ms send queue.
void BM_TestRequestRoundTrip(benchmark::State& state) { RoundTrip(state, "test;", "test;ok"); }
BENCHMARK(BM_TestRequestRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

// Probes with at most `window` unanswered at a time; total probes fixed.
void BM_ProbeFlood(benchmark::State& state) {
  const int64_t total = 20000;
  const int64_t window = state.range(0);
  int64_t answered = 0, lost = 0;
  for (auto _ : state) {
    TUdpPeer socket("127.0.0.1", kReceiveBuffer);
    int64_t sent = 0, inFlight = 0, got = 0;
    std::string reply;
    while (sent < total && inFlight < window) {
      socket.SendTo(gPort, "test");
      ++sent;
      ++inFlight;
    }
    while (inFlight > 0) {
      if (!socket.Receive(reply, 200)) break;  // the rest are lost
      --inFlight;
      ++got;
      if (sent < total) {
        socket.SendTo(gPort, "test");
        ++sent;
        ++inFlight;
      }
    }
    answered += got;
    lost += sent - got;
  }
  state.SetItemsProcessed(answered);
  state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_ProbeFlood)
    ->Arg(1)
    ->Arg(32)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
}  // namespace vorelan::bench

int main(int argc, char** argv) {
  using namespace vorelan;
  testing::TTempDir dir;
  vorelan::bench::gPort = e2e::FreeUdpPort();
  e2e::WriteServerData(dir.Path(), vorelan::bench::gPort,
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n"
                       "  <articles/>\r\n</catalogue>\r\n");
  auto server = std::make_unique<e2e::TServerProcess>();
  if (!server->Start(dir.Path()) || !server->WaitForStdout("Server en ecoute", 10000)) {
    std::fprintf(stderr, "server_bench: the server did not start: %s\n", server->Stderr().c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  server->Terminate(5000);
  return 0;
}
