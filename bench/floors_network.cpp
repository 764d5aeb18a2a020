// The request path against its floor, in one run: a minimal UDP echo (poll,
// recvfrom, sendto) in a child process is what any server costs for one
// request; the real server answers "test;" and INFOARTICLE measured the same
// way (one request at a time, a little more than a send step apart, so that
// each reply is the first after a quiet step). Then the server's work under
// a burst of 1,000 UPDATEARTICLE from one client, and under a steady stream
// of ARTICLESCANSTOCK, while another client probes it with "test;".
//
// CPU is the server's own (every thread's time on a processor, from
// /proc/PID/task/*/schedstat), so the client's work does not count.
#include "bench/floors_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/server_process.h"

namespace vorelan::floors {
namespace {

namespace fs = std::filesystem;

int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// The time every thread of Pid has spent on a processor.
int64_t ProcessCpuNs(pid_t Pid) {
  int64_t total = 0;
  std::error_code error;
  const fs::path tasks = "/proc/" + std::to_string(Pid) + "/task";
  for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "schedstat");
    long long ns = 0;
    if (stat >> ns) total += ns;
  }
  return total;
}

double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// A UDP socket bound to a loopback address, the port the system's choice.
class TSocket {
 public:
  explicit TSocket(const char* Address = "127.0.0.1") {
    fFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int buffer = 4 << 20;
    ::setsockopt(fFd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, Address, &local.sin_addr);
    if (::bind(fFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      std::fprintf(stderr, "cannot bind %s\n", Address);
      std::exit(1);
    }
  }
  ~TSocket() { ::close(fFd); }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  int Fd() const { return fFd; }
  uint16_t Port() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(fFd, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
  }
  void SendTo(uint16_t Port, const std::string& Text) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::sendto(fFd, Text.data(), Text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // The next datagram within TimeoutMs; false when none came.
  bool Receive(std::string& Text, int TimeoutMs) const {
    pollfd p{fFd, POLLIN, 0};
    if (::poll(&p, 1, TimeoutMs) <= 0) return false;
    char buffer[65536];
    const ssize_t size = ::recv(fFd, buffer, sizeof buffer, 0);
    if (size < 0) return false;
    Text.assign(buffer, static_cast<size_t>(size));
    return true;
  }

 private:
  int fFd = -1;
};

// The floor: a UDP echo in a child process, as small as a server can be.
class TEchoServer {
 public:
  TEchoServer() {
    int ports[2];
    if (::pipe(ports) != 0) std::exit(1);
    fPid = ::fork();
    if (fPid == 0) {
      ::close(ports[0]);
      TSocket socket;
      const uint16_t port = socket.Port();
      if (::write(ports[1], &port, sizeof port) != sizeof port) ::_exit(1);
      char buffer[65536];
      while (true) {
        pollfd p{socket.Fd(), POLLIN, 0};
        if (::poll(&p, 1, -1) <= 0) continue;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t got = ::recvfrom(socket.Fd(), buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0) continue;
        ::sendto(socket.Fd(), buffer, static_cast<size_t>(got), 0,
                 reinterpret_cast<sockaddr*>(&from), size);
      }
    }
    ::close(ports[1]);
    if (::read(ports[0], &fPort, sizeof fPort) != sizeof fPort) std::exit(1);
    ::close(ports[0]);
  }
  ~TEchoServer() {
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
  }
  TEchoServer(const TEchoServer&) = delete;
  TEchoServer& operator=(const TEchoServer&) = delete;

  pid_t Pid() const { return fPid; }
  uint16_t Port() const { return fPort; }

 private:
  pid_t fPid = -1;
  uint16_t fPort = 0;
};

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

TPerRequest OneAtATime(pid_t Pid, uint16_t Port, const std::vector<std::string>& Requests) {
  TSocket client;
  std::vector<double> trips;
  const int64_t cpu0 = ProcessCpuNs(Pid);
  for (size_t i = 0; i < Requests.size(); ++i) {
    const int64_t sent = NowNs();
    client.SendTo(Port, Requests[i]);
    std::string reply;
    if (client.Receive(reply, 2000)) trips.push_back(static_cast<double>(NowNs() - sent) / 1e3);
    const int64_t next = sent + int64_t{kSpacingMs} * 1000000;
    while (NowNs() < next) ::usleep(500);
  }
  TPerRequest result;
  result.CpuUs =
      static_cast<double>(ProcessCpuNs(Pid) - cpu0) / 1e3 / static_cast<double>(Requests.size());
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
TUnderLoad WithProber(pid_t Pid, uint16_t Port, const std::vector<std::string>& Requests,
                      size_t Window, int IntervalMs, const std::string& OkReply) {
  TSocket client;
  TSocket prober("127.0.0.2");
  TUnderLoad result;
  const int64_t start = NowNs();
  const int64_t cpu0 = ProcessCpuNs(Pid);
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
    pollfd p[2] = {{client.Fd(), POLLIN, 0}, {prober.Fd(), POLLIN, 0}};
    ::poll(p, 2, 1);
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
  result.CpuMs = static_cast<double>(ProcessCpuNs(Pid) - cpu0) / 1e6;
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
    TEchoServer server;
    echo = OneAtATime(server.Pid(), server.Port(), probes);
  }

  const uint16_t port = e2e::FreeUdpPort();
  e2e::WriteServerData(DataDir, port, "");
  e2e::TServerProcess server;
  if (!server.Start(DataDir) || !server.WaitForStdout("Server en ecoute", 120000)) {
    std::fprintf(stderr, "  the server did not start: %s\n", server.Stderr().c_str());
    return;
  }
  const pid_t pid = server.Pid();
  // The first look-up builds what later ones use: not a request's cost.
  OneAtATime(pid, port, {infos.back()});
  const TPerRequest test = OneAtATime(pid, port, probes);
  const TPerRequest info = OneAtATime(pid, port, infos);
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
    ::usleep(1500000);
    const TPerRequest one = OneAtATime(pid, port, {EditRequest(Codes[static_cast<size_t>(i)], i)});
    singleCpu.push_back(one.CpuUs / 1e3);
    singleWall.push_back(one.RoundTripUs / 1e3);
  }
  const double saveCpu = Median(singleCpu);
  ::usleep(1500000);

  // The burst: one client keeps up to 100 edits waiting for their replies.
  // More would not fit: the server's socket buffer holds some 170 small
  // datagrams while a save runs, and the replies leave one per 20 ms step.
  std::vector<std::string> edits;
  for (int i = 0; i < 1000; ++i) {
    edits.push_back(EditRequest(Codes[static_cast<size_t>(i) * 104729 % Codes.size()], i));
  }
  const TUnderLoad burst = WithProber(pid, port, edits, 100, 0, "UPDATEARTICLE;ok");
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
  const TUnderLoad stream = WithProber(pid, port, scans, 100, 20, "ARTICLESCANSTOCK;ok");
  Rows.push_back({"50 ARTICLESCANSTOCK/s for " + std::to_string(seconds) + " s " + n,
                  ProbesText(stream) + "; " + std::to_string(stream.Ok) + " of " +
                      std::to_string(stream.Sent) + " ok; server CPU " + Ms(stream.CpuMs),
                  "", "", "probes <= 100 ms"});
  server.Terminate(30000);
}

}  // namespace vorelan::floors
