// The request path against its floor, in one run: a minimal UDP echo (poll,
// recvfrom, sendto) in a child process is what any server costs for one
// request; the real server answers "test;" and INFOARTICLE measured the same
// way (one request at a time, a little more than a send step apart, so that
// each reply is the first after a quiet step). Then the server's work under
// a burst of 1,000 UPDATEARTICLE from one client, and under a steady stream
// of ARTICLESCANSTOCK, while another client probes it with "test;".
//
// CPU is the server's own (every thread's time on a processor, as the system
// counts it: bench_os.h), so the client's work does not count.
#include "bench/floors_network.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_os.h"
#include "tests/support/temp_dir.h"

namespace vorelan::floors {
namespace {

namespace fs = std::filesystem;
using os::TUdpSocket;

int64_t NowNs() { return os::WallNs(); }

double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// The processor time of the process measured: the echo or the server.
using TCpuClock = std::function<int64_t()>;

// One request at a time, SpacingMs apart: the median round trip and the
// server's CPU per request.
struct TPerRequest {
  double RoundTripUs = 0;
  double CpuUs = 0;
  int Answered = 0;
};

constexpr int kSpacedRequests = 100;
// A little more than the protocol's 20 ms step.
constexpr int kSpacingMs = 25;

TPerRequest OneAtATime(const TCpuClock& Cpu, uint16_t Port,
                       const std::vector<std::string>& Requests) {
  TUdpSocket client;
  std::vector<double> trips;
  const int64_t cpu0 = Cpu();
  for (size_t i = 0; i < Requests.size(); ++i) {
    const int64_t sent = NowNs();
    client.SendTo(Port, Requests[i]);
    std::string reply;
    if (client.Receive(reply, 2000)) trips.push_back(static_cast<double>(NowNs() - sent) / 1e3);
    const int64_t next = sent + int64_t{kSpacingMs} * 1000000;
    while (NowNs() < next) os::SleepUs(500);
  }
  TPerRequest result;
  result.CpuUs = static_cast<double>(Cpu() - cpu0) / 1e3 / static_cast<double>(Requests.size());
  result.RoundTripUs = Median(trips);
  result.Answered = static_cast<int>(trips.size());
  return result;
}

// A load from one client with a prober beside it: how the probes fared.
struct TUnderLoad {
  int Sent = 0;
  int Ok = 0;
  int Replies = 0;
  double CpuMs = 0;
  double WallMs = 0;
  std::vector<double> ProbeMs;  // a lost probe counts as its 2 s wait
};

constexpr int kProbeEveryMs = 50;
constexpr int kProbeTimeoutMs = 2000;

// Sends Requests from one client, at most Window waiting for their reply at
// once, or one every IntervalMs when IntervalMs > 0; another client (on
// 127.0.0.2) sends "test;" every 50 ms, one at a time, until the last reply.
TUnderLoad WithProber(const TCpuClock& Cpu, uint16_t Port, const std::vector<std::string>& Requests,
                      size_t Window, int IntervalMs, const std::string& OkReply) {
  TUdpSocket client;
  TUdpSocket prober("127.0.0.2");
  TUnderLoad result;
  const int64_t start = NowNs();
  const int64_t cpu0 = Cpu();
  const int64_t deadline = start + int64_t{120} * 1000000000;
  // A request lost on the way is never answered: the run ends once nothing
  // has come back for 5 s.
  int64_t lastReply = start;
  int64_t nextProbe = start, probeSent = 0, nextRequest = start;
  bool probing = false;
  size_t sent = 0;
  while (static_cast<size_t>(result.Replies) < Requests.size() && NowNs() < deadline &&
         NowNs() - lastReply < int64_t{5} * 1000000000) {
    int64_t now = NowNs();
    while (sent < Requests.size() && sent - static_cast<size_t>(result.Replies) < Window &&
           (IntervalMs == 0 || now >= nextRequest)) {
      client.SendTo(Port, Requests[sent++]);
      nextRequest += int64_t{IntervalMs} * 1000000;
    }
    if (!probing && now >= nextProbe) {
      prober.SendTo(Port, "test;");
      probeSent = now;
      probing = true;
      nextProbe = now + int64_t{kProbeEveryMs} * 1000000;
    }
    TUdpSocket::WaitEither(client, prober, 1);
    std::string reply;
    while (client.Receive(reply, 0)) {
      lastReply = NowNs();
      ++result.Replies;
      if (reply == OkReply) ++result.Ok;
    }
    now = NowNs();
    if (probing && prober.Receive(reply, 0)) {
      result.ProbeMs.push_back(static_cast<double>(now - probeSent) / 1e6);
      probing = false;
    } else if (probing && now - probeSent > int64_t{kProbeTimeoutMs} * 1000000) {
      result.ProbeMs.push_back(kProbeTimeoutMs);
      probing = false;
    }
  }
  result.Sent = static_cast<int>(sent);
  result.CpuMs = static_cast<double>(Cpu() - cpu0) / 1e6;
  result.WallMs = static_cast<double>(NowNs() - start) / 1e6;
  return result;
}

std::string ProbesText(const TUnderLoad& Load) {
  const auto late =
      std::count_if(Load.ProbeMs.begin(), Load.ProbeMs.end(), [](double ms) { return ms > 100; });
  const double worst =
      Load.ProbeMs.empty() ? 0 : *std::max_element(Load.ProbeMs.begin(), Load.ProbeMs.end());
  return std::to_string(Load.ProbeMs.size()) + " probes: median " + Ms(Median(Load.ProbeMs)) +
         ", worst " + Ms(worst) + ", " + std::to_string(late) + " over 100 ms";
}

std::string EditRequest(const std::string& Code, int Step) {
  return "UPDATEARTICLE;" + Code + ";ARTICLE RAFALE " + std::to_string(Step) +
         ";1.5;3,2;2;0,1;3401234567890";
}

}  // namespace

void RunNetworkFloors(const std::string& DataDir, const std::vector<std::string>& Codes,
                      std::vector<TRow>& Rows) {
  const std::string n = std::to_string(Codes.size());
  std::vector<std::string> probes(kSpacedRequests, "test;");
  std::vector<std::string> infos;
  for (int i = 0; i < kSpacedRequests; ++i) {
    infos.push_back("INFOARTICLE;" + Codes[static_cast<size_t>(i) * 7919 % Codes.size()]);
  }

  TPerRequest echo;
  {
    os::TEchoPeer peer;
    echo = OneAtATime([&] { return peer.CpuNs(); }, peer.Port(), probes);
  }

  const uint16_t port = os::FreeUdpPort();
  testing::WriteWholeFile(fs::path(DataDir) / "Data/Parametres.ini",
                          "[general]\r\nArticlesServerPort=" + std::to_string(port) + "\r\n");
  os::TServer server;
  if (!server.Start(DataDir, 120000)) {
    std::fprintf(stderr, "  the server did not start: %s\n", server.Errors().c_str());
    return;
  }
  const TCpuClock serverCpu = [&] { return server.CpuNs(); };
  // The first look-up builds what later ones use: not a request's cost.
  OneAtATime(serverCpu, port, {infos.back()});
  const TPerRequest test = OneAtATime(serverCpu, port, probes);
  const TPerRequest info = OneAtATime(serverCpu, port, infos);
  const std::string echoText =
      "UDP echo: " + Us(echo.RoundTripUs) + " round trip, " + Us(echo.CpuUs) + " CPU";
  Rows.push_back({"\"test;\" " + n + ", round trip",
                  Us(test.RoundTripUs) + " (" + std::to_string(test.Answered) + " answered)",
                  echoText, Ratio(test.RoundTripUs / echo.RoundTripUs), "<= 3"});
  Rows.push_back({"\"test;\" " + n + ", CPU per request", Us(test.CpuUs), echoText,
                  Ratio(test.CpuUs / echo.CpuUs), "<= 3"});
  Rows.push_back({"INFOARTICLE " + n + ", round trip",
                  Us(info.RoundTripUs) + " (" + std::to_string(info.Answered) + " answered)",
                  echoText, Ratio(info.RoundTripUs / echo.RoundTripUs), "<= 3"});
  Rows.push_back({"INFOARTICLE " + n + ", CPU per request", Us(info.CpuUs),
                  "\"test;\": " + Us(test.CpuUs), Ratio(info.CpuUs / test.CpuUs), "<= 1.1"});

  // One edit on a quiet server is one save: the unit of the burst's cost.
  // Spaced so that each is saved at once (the saves' spacing is nine times
  // the last save's length).
  std::vector<double> singleCpu, singleWall;
  for (int i = 0; i < 5; ++i) {
    os::SleepUs(1500000);
    const TPerRequest one =
        OneAtATime(serverCpu, port, {EditRequest(Codes[static_cast<size_t>(i)], i)});
    singleCpu.push_back(one.CpuUs / 1e3);
    singleWall.push_back(one.RoundTripUs / 1e3);
  }
  const double saveCpu = Median(singleCpu);
  os::SleepUs(1500000);

  // The burst: one client keeps up to 100 edits waiting for their replies.
  // More would not fit: the server's socket buffer holds some 170 small
  // datagrams while a save runs, and the replies leave one per 20 ms step.
  std::vector<std::string> edits;
  for (int i = 0; i < 1000; ++i) {
    edits.push_back(EditRequest(Codes[static_cast<size_t>(i) * 104729 % Codes.size()], i));
  }
  const TUnderLoad burst = WithProber(serverCpu, port, edits, 100, 0, "UPDATEARTICLE;ok");
  Rows.push_back({"1,000 UPDATEARTICLE burst " + n + ", server CPU",
                  Ms(burst.CpuMs) + " over " + Ms(burst.WallMs) + "; " + std::to_string(burst.Ok) +
                      " of " + std::to_string(burst.Sent) + " ok",
                  "one edit on a quiet server: " + Ms(saveCpu) + " CPU, " + Ms(Median(singleWall)) +
                      " round trip",
                  Ratio(burst.CpuMs / saveCpu), "<= 10"});
  Rows.push_back({"1,000 UPDATEARTICLE burst " + n + ", another client's probes", ProbesText(burst),
                  "", "", "all <= 100 ms"});

  // The stream: 50 scans a second, each durable before its reply.
  int seconds = 30;
  if (const char* given = std::getenv("VORELAN_FLOORS_STREAM_SECONDS")) seconds = std::atoi(given);
  std::vector<std::string> scans;
  for (int i = 0; i < 50 * seconds; ++i) {
    scans.push_back("ARTICLESCANSTOCK;" + Codes[static_cast<size_t>(i) * 7919 % Codes.size()]);
  }
  const TUnderLoad stream = WithProber(serverCpu, port, scans, 100, 20, "ARTICLESCANSTOCK;ok");
  Rows.push_back({"50 ARTICLESCANSTOCK/s for " + std::to_string(seconds) + " s " + n,
                  ProbesText(stream) + "; " + std::to_string(stream.Ok) + " of " +
                      std::to_string(stream.Sent) + " ok; server CPU " + Ms(stream.CpuMs),
                  "", "", "probes <= 100 ms"});
  server.Stop(30000);
}

void os::ServeUdpEcho() {
  TUdpSocket socket;
  std::printf("%u\n", static_cast<unsigned>(socket.Port()));
  std::fflush(stdout);
  while (true) socket.EchoOne();
}

}  // namespace vorelan::floors
