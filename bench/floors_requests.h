// How the request path's floors talk to a server (the real one or the UDP
// echo): requests one at a time, a load from one client with another
// client's probes beside it, and the requests they send.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_os.h"

namespace vorelan::floors {

double Median(std::vector<double> Values);

// The processor time of the process measured: the echo or the server.
using TCpuClock = std::function<int64_t()>;

// One request at a time, kSpacingMs apart: the median round trip, the
// server's CPU per request, and how many replies were OkReply.
struct TPerRequest {
  double RoundTripUs = 0;
  double CpuUs = 0;
  int Answered = 0;
  int Ok = 0;
};

inline constexpr int kSpacedRequests = 100;
// A little more than the protocol's 20 ms step, so that each reply is the
// first after a quiet step and leaves at once.
inline constexpr int kSpacingMs = 25;

TPerRequest OneAtATime(const TCpuClock& Cpu, uint16_t Port,
                       const std::vector<std::string>& Requests, const std::string& OkReply = "");

// A load from one client with a prober beside it: how the probes fared.
struct TUnderLoad {
  int Sent = 0;
  int Ok = 0;
  int Replies = 0;
  double CpuMs = 0;
  double WallMs = 0;
  std::vector<double> ProbeMs;  // a lost probe counts as its 2 s wait
};

// Sends Requests from one client, at most Window waiting for their reply at
// once, or one every IntervalMs when IntervalMs > 0; another client (on
// 127.0.0.2) sends "test;" every 50 ms, one at a time, until the last reply.
TUnderLoad WithProber(const TCpuClock& Cpu, uint16_t Port, const std::vector<std::string>& Requests,
                      size_t Window, int IntervalMs, const std::string& OkReply);

// "N probes: median, worst, how many over 100 ms".
std::string ProbesText(const std::vector<double>& ProbeMs);

// Request and its reply within TimeoutMs, from Client; false when none came.
bool Ask(const os::TUdpSocket& Client, uint16_t Port, const std::string& Request,
         std::string& Reply, int TimeoutMs);

// An UPDATEARTICLE of the article Code, its designation numbered Step.
std::string EditRequest(const std::string& Code, int Step);

}  // namespace vorelan::floors
