// The request path's ways of talking to a server, shared by its rows.
#include "bench/floors_requests.h"

#include <algorithm>

#include "bench/floors_table.h"

namespace vorelan::floors {
namespace {

using os::TUdpSocket;

int64_t NowNs() { return os::WallNs(); }

constexpr int kProbeEveryMs = 50;
constexpr int kProbeTimeoutMs = 2000;

}  // namespace

// Takes its own copy because sorting reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// The next request is sent only after a reply or a 2 s timeout. A request that times out adds no
// trip, so the median covers answered requests only, yet it still counts in the divisor of the CPU
// figure.
TPerRequest OneAtATime(const TCpuClock& Cpu, uint16_t Port,
                       const std::vector<std::string>& Requests, const std::string& OkReply) {
  TUdpSocket client;
  std::vector<double> trips;
  TPerRequest result;
  const int64_t cpu0 = Cpu();
  for (size_t i = 0; i < Requests.size(); ++i) {
    const int64_t sent = NowNs();
    client.SendTo(Port, Requests[i]);
    std::string reply;
    if (client.Receive(reply, 2000)) {
      trips.push_back(static_cast<double>(NowNs() - sent) / 1e3);
      if (reply == OkReply) ++result.Ok;
    }
    // The spacing runs from the send, not from the reply, so a slow answer shortens the pause and
    // one slower than the spacing removes it.
    const int64_t next = sent + int64_t{kSpacingMs} * 1000000;
    while (NowNs() < next) os::SleepUs(500);
  }
  result.CpuUs = static_cast<double>(Cpu() - cpu0) / 1e3 / static_cast<double>(Requests.size());
  result.RoundTripUs = Median(trips);
  result.Answered = static_cast<int>(trips.size());
  return result;
}

// One thread drives both clients: each pass sends what is due, waits briefly on both sockets, then
// collects replies.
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
    // Window bounds the requests still unanswered: with 100, 130 sent and 30 answered, nothing
    // more goes out. nextRequest advances by the interval and not from now, so a late pass catches
    // up: at 20 ms, a first pass 65 ms late sends four.
    while (sent < Requests.size() && sent - static_cast<size_t>(result.Replies) < Window &&
           (IntervalMs == 0 || now >= nextRequest)) {
      client.SendTo(Port, Requests[sent++]);
      nextRequest += int64_t{IntervalMs} * 1000000;
    }
    // At most one probe is outstanding, so a slow reply delays the next one.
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
    // Read again after the wait, or the probe's time would leave the wait out.
    now = NowNs();
    if (probing && prober.Receive(reply, 0)) {
      result.ProbeMs.push_back(static_cast<double>(now - probeSent) / 1e6);
      probing = false;
    } else if (probing && now - probeSent > int64_t{kProbeTimeoutMs} * 1000000) {
      // An unanswered probe is recorded at the full timeout, so it counts among the late ones
      // instead of vanishing from the figures.
      result.ProbeMs.push_back(kProbeTimeoutMs);
      probing = false;
    }
  }
  result.Sent = static_cast<int>(sent);
  result.CpuMs = static_cast<double>(Cpu() - cpu0) / 1e6;
  result.WallMs = static_cast<double>(NowNs() - start) / 1e6;
  return result;
}

std::string ProbesText(const std::vector<double>& ProbeMs) {
  const auto late =
      std::count_if(ProbeMs.begin(), ProbeMs.end(), [](double ms) { return ms > 100; });
  const double worst = ProbeMs.empty() ? 0 : *std::max_element(ProbeMs.begin(), ProbeMs.end());
  return std::to_string(ProbeMs.size()) + " probes: median " + Ms(Median(ProbeMs)) + ", worst " +
         Ms(worst) + ", " + std::to_string(late) + " over 100 ms";
}

bool Ask(const os::TUdpSocket& Client, uint16_t Port, const std::string& Request,
         std::string& Reply, int TimeoutMs) {
  Client.SendTo(Port, Request);
  return Client.Receive(Reply, TimeoutMs);
}

// Step changes the name field, so edits with different steps differ even for the same article.
std::string EditRequest(const std::string& Code, int Step) {
  return "UPDATEARTICLE;" + Code + ";ARTICLE RAFALE " + std::to_string(Step) +
         ";1.5;3,2;2;0,1;3401234567890";
}

}  // namespace vorelan::floors
