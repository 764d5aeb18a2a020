// The real server on loopback, driven like a client: round trip of the bare
// probe and of "test;", and how many probes per second it answers under a
// bounded flood (a fixed number of probes, a fixed number in flight).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/server_process.h"

namespace vorelan::bench {
namespace {

uint16_t gPort = 0;

// A UDP socket connected to the server, so send/recv need no address.
class TProbeSocket {
 public:
  TProbeSocket() {
    fFd = socket(AF_INET, SOCK_DGRAM, 0);
    const int size = 4 << 20;
    setsockopt(fFd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(gPort);
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connect(fFd, reinterpret_cast<sockaddr*>(&server), sizeof server);
  }
  ~TProbeSocket() { close(fFd); }
  void Send(const std::string& text) { send(fFd, text.data(), text.size(), 0); }
  // The next datagram, or false after timeoutMs without one.
  bool Receive(std::string& text, int timeoutMs) {
    pollfd pfd{fFd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return false;
    char buffer[70000];
    const ssize_t n = recv(fFd, buffer, sizeof buffer, 0);
    if (n < 0) return false;
    text.assign(buffer, static_cast<size_t>(n));
    return true;
  }

 private:
  int fFd = -1;
};

void RoundTrip(benchmark::State& state, const std::string& request, const std::string& expected) {
  TProbeSocket socket;
  std::string reply;
  int64_t lost = 0;
  for (auto _ : state) {
    socket.Send(request);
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
    TProbeSocket socket;
    int64_t sent = 0, inFlight = 0, got = 0;
    std::string reply;
    while (sent < total && inFlight < window) {
      socket.Send("test");
      ++sent;
      ++inFlight;
    }
    while (inFlight > 0) {
      if (!socket.Receive(reply, 200)) break;  // the rest are lost
      --inFlight;
      ++got;
      if (sent < total) {
        socket.Send("test");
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
  e2e::TTempDir dir;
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
