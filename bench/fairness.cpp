// Whether one client can stall the others: the real server on loopback, driven
// by hostile or busy clients while an ordinary client probes it. Each scenario
// starts a fresh server on a generated catalogue and prints the share of
// probes answered within their deadline and the server's resident memory.
//
//   fairness [--server PATH] [--articles N] [--grid-articles N]
//            [--hog-seconds S] [--flood-seconds S] [--grids-seconds S] [--only NAME]
//
// --articles sizes the catalogue of the hog, flood, ports, crowd, lists and grids
// scenarios (10,000 by default); --grid-articles the one whose grid is timed
// (100,000). Each client host has its own loopback address (127.0.0.x), as
// the server shares its sending between hosts first.
//
// NAME is one of idle, hog, grid, flood, ports, crowd, lists, grids. --server runs another build
// of the program (an older one, for a before/after comparison). The figures
// are counts and ratios measured in the same run, not timings to assert.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/catalogue_generator.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_peer.h"

namespace vorelan::bench {
namespace {

using Clock = std::chrono::steady_clock;
using testing::TUdpPeer;
namespace fs = std::filesystem;

struct TOptions {
  std::string Server;  // empty: the program of this build
  int Articles = 10000;
  int GridArticles = 100000;
  int HogSeconds = 20;
  int FloodSeconds = 60;
  int GridsSeconds = 20;
  std::string Only;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One field of /proc/PID/status, in its unit (kB for memory); -1 when absent.
long long StatusField(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
  }
  return -1;
}

// The processor time the server has used so far (all its threads), in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields 14 and 15 (user and system time, in clock ticks) follow the
  // program name, which is in parentheses and may hold spaces.
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::atoll(field.c_str());
    if (i == 15) system = std::atoll(field.c_str());
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double RssMb(pid_t pid) { return static_cast<double>(StatusField(pid, "VmRSS")) / 1024.0; }
double PeakRssMb(pid_t pid) { return static_cast<double>(StatusField(pid, "VmHWM")) / 1024.0; }

// Every time one of the server's threads went to sleep and was woken: the
// voluntary context switches of all its threads.
long long WakeUps(pid_t pid) {
  long long total = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atoll(line.c_str() + 24);
    }
  }
  return total;
}

// A fresh server on a catalogue of `articles` generated articles.
class TBenchServer {
 public:
  bool Start(const TOptions& options, int articles) {
    fPort = e2e::FreeUdpPort();
    e2e::WriteServerData(fDir.Path(), fPort, "");
    testing::TCatalogueGenerator generator;
    if (!generator.WriteFile((fDir / "Data/Articles.xml").string(), articles)) return false;
    fCodes = generator.Codes(articles);
    if (!options.Server.empty()) fProcess.SetProgram(options.Server);
    if (!fProcess.Start(fDir.Path())) return false;
    if (!fProcess.WaitForStdout("Server en ecoute", 120000)) {
      std::fprintf(stderr, "fairness: the server did not start: %s\n", fProcess.Stderr().c_str());
      return false;
    }
    return true;
  }
  ~TBenchServer() { fProcess.Terminate(30000); }

  uint16_t Port() const { return fPort; }
  pid_t Pid() const { return fProcess.Pid(); }
  const std::vector<std::string>& Codes() const { return fCodes; }
  long long TraceBytes() const {
    std::error_code error;
    const auto size = fs::file_size(fDir / "trace.txt", error);
    return error ? 0 : static_cast<long long>(size);
  }

 private:
  testing::TTempDir fDir;
  e2e::TServerProcess fProcess;
  uint16_t fPort = 0;
  std::vector<std::string> fCodes;
};

// Sends Request from a fresh socket on From and waits up to TimeoutMs for a
// reply equal to Expected. A fresh socket each time, so that a late reply to
// an earlier probe is never taken for this one. The time taken, or nothing.
std::optional<Clock::duration> Probe(uint16_t port, const std::string& Request,
                                     const std::string& Expected, int TimeoutMs,
                                     const std::string& From = "127.0.0.1") {
  TUdpPeer socket(From);
  const auto start = Clock::now();
  socket.SendTo(port, Request);
  std::string reply;
  const auto deadline = start + std::chrono::milliseconds(TimeoutMs);
  while (Clock::now() < deadline) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (!socket.Receive(reply, std::max(left, 1))) break;
    if (reply == Expected) return Clock::now() - start;
  }
  return std::nullopt;
}

// Runs Body on its own thread until stopped.
class TBackground {
 public:
  explicit TBackground(std::function<void(const std::atomic<bool>& stop)> Body)
      : fThread([this, Body] { Body(fStop); }) {}
  ~TBackground() { Stop(); }
  void Stop() {
    fStop = true;
    if (fThread.joinable()) fThread.join();
  }

 private:
  std::atomic<bool> fStop{false};
  std::thread fThread;
};

// A socket that never reads what it is sent: its small receive buffer fills
// and the rest is dropped by the system, as with a client that went away.
std::unique_ptr<TUdpPeer> DeafSocket(const std::string& From = "127.0.0.1") {
  return std::make_unique<TUdpPeer>(From, 4096);
}

void PrintHeader(const char* name, const char* what) {
  std::printf("\n== %s: %s\n", name, what);
  std::fflush(stdout);
}

// Nothing to do: how often the server wakes up.
void Idle(const TOptions& options) {
  PrintHeader("idle", "wake-ups of an idle server (no client)");
  TBenchServer server;
  if (!server.Start(options, 1000)) return;
  SleepMs(2000);
  const long long before = WakeUps(server.Pid());
  const int seconds = 10;
  SleepMs(seconds * 1000);
  const long long after = WakeUps(server.Pid());
  std::printf("wake-ups per second while idle: %.1f\n",
              static_cast<double>(after - before) / seconds);
}

// One client host asks the general grid five times a second and never reads;
// a second host sends one RECHERCHEARTICLE a second.
void Hog(const TOptions& options) {
  PrintHeader("hog", "grids asked 5/s by a client that never reads; one search a second");
  TBenchServer server;
  if (!server.Start(options, options.Articles)) return;
  const uint16_t port = server.Port();
  const double rssBefore = RssMb(server.Pid());
  std::atomic<bool> hogDone{false};
  TBackground hog([&](const std::atomic<bool>& stop) {
    auto socket = DeafSocket("127.0.0.2");
    const auto end = Clock::now() + std::chrono::seconds(options.HogSeconds);
    while (!stop && Clock::now() < end) {
      socket->SendTo(port, "GRILLEARTICLES;");
      SleepMs(200);
    }
    hogDone = true;
  });
  int sent = 0, within = 0;
  double worstMs = 0;
  int n = 0;
  while (!hogDone) {
    const auto start = Clock::now();
    const std::string id = "p" + std::to_string(n++);
    const auto took = Probe(port, "RECHERCHEARTICLE;" + id, "RECHERCHEARTICLE;" + id, 1000);
    ++sent;
    if (took) {
      ++within;
      worstMs = std::max(worstMs, Milliseconds(*took));
    }
    std::this_thread::sleep_until(start + std::chrono::seconds(1));
  }
  const double rssPeak = RssMb(server.Pid());
  // After the grids stop: how long until a search is answered again.
  const auto stopped = Clock::now();
  std::optional<double> firstAnswer;
  while (Clock::now() - stopped < std::chrono::seconds(60)) {
    const std::string id = "q" + std::to_string(n++);
    if (Probe(port, "RECHERCHEARTICLE;" + id, "RECHERCHEARTICLE;" + id, 1000)) {
      firstAnswer = Seconds(Clock::now() - stopped);
      break;
    }
  }
  std::printf("searches answered within 1 s while the grids were asked: %d of %d (%.0f %%)", within,
              sent, 100.0 * within / std::max(sent, 1));
  if (within > 0) std::printf(", slowest %.0f ms", worstMs);
  std::printf("\n");
  if (firstAnswer) {
    std::printf("first search answered %.1f s after the grids stopped\n", *firstAnswer);
  } else {
    std::printf("no search answered in the 60 s after the grids stopped\n");
  }
  std::printf("resident memory: %.1f MB before, %.1f MB when the grids stopped (peak %.1f MB)\n",
              rssBefore, rssPeak, PeakRssMb(server.Pid()));
}

// One client fetches the whole general grid; meanwhile another client's
// searches are timed.
void Grid(const TOptions& options) {
  PrintHeader("grid", "searches while a whole grid is being sent to another client");
  TBenchServer server;
  if (!server.Start(options, options.GridArticles)) return;
  const uint16_t port = server.Port();
  TUdpPeer reader("127.0.0.1", 16 << 20);
  reader.SendTo(port, "GRILLEARTICLES;");
  // The grid is built before anything is sent: wait for its first datagram.
  std::string datagram;
  if (!reader.Receive(datagram, 30000)) {
    std::printf("the grid never came\n");
    return;
  }
  size_t parts = 0;
  const size_t at = datagram.find(';', datagram.find(';') + 1);
  if (datagram.rfind("partiel;", 0) == 0 && at != std::string::npos) {
    parts = static_cast<size_t>(std::atol(datagram.c_str() + at + 1));
  }
  // Ten searches, 300 ms apart, each from its own socket, all sent while the
  // grid's parts are still leaving (about 20 ms each).
  const int searches = 10;
  std::vector<double> latencies(searches, 10000.0);
  {
    std::vector<std::thread> clients;
    for (int i = 0; i < searches; ++i) {
      clients.emplace_back([&, i] {
        SleepMs(300 * i);
        const std::string id = "s" + std::to_string(i);
        const auto took = Probe(port, "RECHERCHEARTICLE;" + id, "RECHERCHEARTICLE;" + id, 10000);
        if (took) latencies[static_cast<size_t>(i)] = Milliseconds(*took);
      });
    }
    for (std::thread& client : clients) client.join();
  }
  const int within100 = static_cast<int>(
      std::count_if(latencies.begin(), latencies.end(), [](double ms) { return ms <= 100; }));
  std::sort(latencies.begin(), latencies.end());
  std::printf("grid of %d articles: %zu parts\n", options.GridArticles, parts);
  std::printf("searches answered within 100 ms: %d of %d; median %.0f ms, slowest %.0f ms\n",
              within100, searches, latencies[latencies.size() / 2], latencies.back());
}

// Four senders flood part errors and unknown keywords; another address sends
// a bare probe and a "test;" every second.
void Flood(const TOptions& options) {
  PrintHeader("flood", "four senders flood bad parts and unknown keywords at 1000/s");
  TBenchServer server;
  if (!server.Start(options, options.Articles)) return;
  const uint16_t port = server.Port();
  const double rssBefore = RssMb(server.Pid());
  std::atomic<long long> flooded{0};
  std::atomic<bool> floodDone{false};
  TBackground flood([&](const std::atomic<bool>& stop) {
    std::vector<std::unique_ptr<TUdpPeer>> senders;
    for (int i = 0; i < 4; ++i) senders.push_back(DeafSocket());
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(options.FloodSeconds);
    long long i = 0;
    while (!stop && Clock::now() < end) {
      // 1000 a second, paced by the clock.
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * i));
      const std::string datagram =
          (i % 2 == 0) ? "partiel;1;0;x" : "INCONNU" + std::to_string(i % 1000) + ";x";
      senders[static_cast<size_t>(i % 4)]->SendTo(port, datagram);
      ++i;
    }
    flooded = i;
    floodDone = true;
  });

  struct TCount {
    int sent = 0, answered = 0;
    void Add(bool ok) {
      ++sent;
      answered += ok;
    }
    std::string Text() const {
      char text[64];
      std::snprintf(text, sizeof text, "%d of %d (%.0f %%)", answered, sent,
                    100.0 * answered / std::max(sent, 1));
      return text;
    }
  };
  TCount bareDuring, testDuring, bareAfter, testAfter;
  auto probeOnce = [&](TCount& bare, TCount& test) {
    const auto start = Clock::now();
    bare.Add(Probe(port, "test", "ok", 1000, "127.0.0.2").has_value());
    test.Add(Probe(port, "test;", "test;ok", 1000, "127.0.0.2").has_value());
    std::this_thread::sleep_until(start + std::chrono::seconds(1));
  };
  while (!floodDone) probeOnce(bareDuring, testDuring);
  const double rssFlood = RssMb(server.Pid());
  for (int i = 0; i < 20; ++i) probeOnce(bareAfter, testAfter);
  std::printf("flood: %lld datagrams in %d s\n", flooded.load(), options.FloodSeconds);
  std::printf("during the flood: bare probes answered within 1 s %s, \"test;\" %s\n",
              bareDuring.Text().c_str(), testDuring.Text().c_str());
  std::printf("20 s after it:    bare probes answered within 1 s %s, \"test;\" %s\n",
              bareAfter.Text().c_str(), testAfter.Text().c_str());
  std::printf("resident memory: %.1f MB before, %.1f MB at the end of the flood\n", rssBefore,
              rssFlood);
  std::printf("trace.txt: %lld bytes\n", server.TraceBytes());
}

// A reply's time, and how many of them came within a bound.
struct TLatencies {
  std::vector<double> Ms;  // 1e9 for a reply that never came
  int Sent() const { return static_cast<int>(Ms.size()); }
  int Within(double bound) const {
    return static_cast<int>(
        std::count_if(Ms.begin(), Ms.end(), [bound](double ms) { return ms <= bound; }));
  }
  std::string Text(double bound) const {
    std::vector<double> sorted = Ms;
    std::sort(sorted.begin(), sorted.end());
    char text[160];
    if (sorted.empty()) return "none sent";
    const auto show = [](double ms) { return ms >= 1e9 ? -1.0 : ms; };
    std::snprintf(text, sizeof text, "%d of %d within %.0f ms; median %.0f ms, slowest %.0f ms%s",
                  Within(bound), Sent(), bound, show(sorted[sorted.size() / 2]),
                  show(sorted.back()), sorted.back() >= 1e9 ? " (-1: no reply)" : "");
    return text;
  }
};

// One host (127.0.0.2) sends about 150 RECHERCHEARTICLE a second from 110
// source ports, three times what the server sends; another host (127.0.0.3)
// asks one article's record twice a second.
void Ports(const TOptions& options) {
  PrintHeader("ports", "one host asks 150/s from 110 ports; another host's INFOARTICLE timed");
  TBenchServer server;
  if (!server.Start(options, options.Articles)) return;
  const uint16_t port = server.Port();
  const int seconds = 20;
  std::atomic<long long> asked{0};
  TBackground busy([&](const std::atomic<bool>& stop) {
    std::vector<std::unique_ptr<TUdpPeer>> sockets;
    for (int i = 0; i < 110; ++i) sockets.push_back(DeafSocket("127.0.0.2"));
    const auto start = Clock::now();
    for (long long i = 0; !stop; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(6667 * i));
      sockets[static_cast<size_t>(i) % sockets.size()]->SendTo(
          port, "RECHERCHEARTICLE;motif" + std::to_string(i));
      asked = i + 1;
    }
  });
  SleepMs(2000);  // the busy host's replies pile up first
  const std::string code = server.Codes().front();
  TLatencies info;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    const auto start = Clock::now();
    // The record starts with the code and a ";".
    TUdpPeer socket("127.0.0.3");
    socket.SendTo(port, "INFOARTICLE;" + code);
    std::string reply;
    double ms = 1e9;
    while (Clock::now() - start < std::chrono::seconds(5)) {
      if (!socket.Receive(reply, 100)) continue;
      if (reply.rfind("INFOARTICLE;" + code + ";", 0) == 0) {
        ms = Milliseconds(Clock::now() - start);
        break;
      }
    }
    info.Ms.push_back(ms);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(500));
  }
  busy.Stop();
  std::printf("busy host: %lld requests in %d s from 110 ports\n", asked.load(), seconds + 2);
  std::printf("other host's INFOARTICLE: %s\n", info.Text(200).c_str());
}

// One host (127.0.0.2) asks for the general grid ten times a second from 50
// ports and never reads: five times what the server can send, so its replies
// pile up to whatever bound holds them. Once they have for 15 s, another host
// (127.0.0.3) fetches the grid whole, every two seconds.
void Crowd(const TOptions& options) {
  PrintHeader("crowd", "one host piles up unread grids from 50 ports; another host's grids");
  TBenchServer server;
  if (!server.Start(options, options.Articles)) return;
  const uint16_t port = server.Port();
  const double rssBefore = RssMb(server.Pid());
  std::atomic<long long> asked{0};
  TBackground crowd([&](const std::atomic<bool>& stop) {
    std::vector<std::unique_ptr<TUdpPeer>> sockets;
    for (int i = 0; i < 50; ++i) sockets.push_back(DeafSocket("127.0.0.2"));
    const auto start = Clock::now();
    for (long long i = 0; !stop; ++i) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * i));
      sockets[static_cast<size_t>(i) % sockets.size()]->SendTo(port, "GRILLEARTICLES;");
      asked = i + 1;
    }
  });
  SleepMs(15000);
  const double rssCrowded = RssMb(server.Pid());
  TLatencies grids;
  size_t parts = 0;
  for (int i = 0; i < 8; ++i) {
    const auto start = Clock::now();
    TUdpPeer reader("127.0.0.3", 16 << 20);
    reader.SendTo(port, "GRILLEARTICLES;");
    size_t received = 0;
    std::string datagram;
    double ms = 1e9;
    while (reader.Receive(datagram, 5000)) {
      if (datagram.rfind("partiel;", 0) != 0) break;  // not a grid in parts
      const size_t at = datagram.find(';', datagram.find(';') + 1);
      parts = static_cast<size_t>(std::atol(datagram.c_str() + at + 1));
      if (++received == parts) {
        ms = Milliseconds(Clock::now() - start);
        break;
      }
    }
    grids.Ms.push_back(ms);
    std::this_thread::sleep_until(start + std::chrono::seconds(2));
  }
  crowd.Stop();
  std::printf("crowding host: %lld grids asked from 50 ports\n", asked.load());
  std::printf("other host's grids (%zu parts) received whole: %s\n", parts,
              grids.Text(5000).c_str());
  std::printf("resident memory: %.1f MB before, %.1f MB after 15 s of crowding (peak %.1f MB)\n",
              rssBefore, rssCrowded, PeakRssMb(server.Pid()));
}

// 3000 addresses ask for general updates once, then 300 articles are edited.
void Lists(const TOptions& options) {
  PrintHeader("lists", "update requests from 3000 addresses, then 300 edits");
  TBenchServer server;
  if (!server.Start(options, options.Articles)) return;
  const uint16_t port = server.Port();
  // The bare probe is answered as soon as every datagram before it has been
  // handled: it paces the senders to the server.
  auto handled = [&] { return Probe(port, "test", "ok", 30000).has_value(); };
  handled();
  const double rssStart = RssMb(server.Pid());
  const int addresses = 3000;
  for (int i = 0; i < addresses; ++i) {
    const std::string from = "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    TUdpPeer socket(from, 4096);
    socket.SendTo(port, "UPDATEGRILLEARTICLES;");
    if (i % 50 == 49) handled();
  }
  handled();
  const double rssRegistered = RssMb(server.Pid());
  const int edits = 300;
  auto editor = DeafSocket();
  for (int i = 0; i < edits; ++i) {
    const std::string& code = server.Codes()[static_cast<size_t>(i) % server.Codes().size()];
    editor->SendTo(port, "UPDATEARTICLE;" + code + ";ARTICLE MODIFIE NUMERO " + std::to_string(i) +
                             " POUR LE BANC;1,25;2,50;2;100;-");
    handled();
  }
  const double rssEdited = RssMb(server.Pid());
  std::printf("catalogue of %d articles\n", options.Articles);
  std::printf(
      "resident memory: %.1f MB at start, %.1f MB after %d addresses, %.1f MB after %d edits "
      "(%+.1f MB in all)\n",
      rssStart, rssRegistered, addresses, rssEdited, edits, rssEdited - rssStart);
}

// Asks one article's record from a fresh socket on From; the time until its
// reply came, or 1e9 when none came within TimeoutMs.
double TimedInfoArticle(uint16_t port, const std::string& code, const std::string& From,
                        int TimeoutMs) {
  const auto start = Clock::now();
  TUdpPeer socket(From);
  socket.SendTo(port, "INFOARTICLE;" + code);
  std::string reply;
  while (Clock::now() - start < std::chrono::milliseconds(TimeoutMs)) {
    if (!socket.Receive(reply, 50)) continue;
    // The record starts with the code and a ";".
    if (reply.rfind("INFOARTICLE;" + code + ";", 0) == 0) return Milliseconds(Clock::now() - start);
  }
  return 1e9;
}

// One host (127.0.0.2) asks for the general grid 2000 times a second from one
// socket; another host (127.0.0.3) asks one article's record ten times a
// second and sends a bare probe every second. The same record asked on the
// idle server first is the floor its times are measured against, and the
// server's processor time is shown as a share of the wall time.
void Grids(const TOptions& options) {
  PrintHeader("grids", "one host asks 2000 grids a second; another host's INFOARTICLE timed");
  TBenchServer server;
  if (!server.Start(options, options.Articles)) return;
  const uint16_t port = server.Port();
  const std::string code = server.Codes()[server.Codes().size() / 2];
  const int bound = 500;

  TLatencies idle;
  for (int i = 0; i < 30; ++i) {
    const auto start = Clock::now();
    idle.Ms.push_back(TimedInfoArticle(port, code, "127.0.0.3", 3000));
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
  }

  std::atomic<long long> asked{0};
  std::atomic<bool> floodDone{false};
  const double cpuBefore = CpuSeconds(server.Pid());
  const auto floodStart = Clock::now();
  TBackground flood([&](const std::atomic<bool>& stop) {
    auto socket = DeafSocket("127.0.0.2");
    const auto end = floodStart + std::chrono::seconds(options.GridsSeconds);
    long long i = 0;
    while (!stop && Clock::now() < end) {
      std::this_thread::sleep_until(floodStart + std::chrono::microseconds(500 * i));
      socket->SendTo(port, "GRILLEARTICLES;");
      asked = ++i;
    }
    floodDone = true;
  });
  // The grids pile up first.
  SleepMs(2000);
  TLatencies during;
  int probes = 0, probesAnswered = 0;
  auto lastProbe = Clock::now() - std::chrono::seconds(1);
  while (!floodDone) {
    const auto start = Clock::now();
    if (start - lastProbe >= std::chrono::seconds(1)) {
      lastProbe = start;
      ++probes;
      probesAnswered += Probe(port, "test", "ok", 3000, "127.0.0.3").has_value();
    }
    during.Ms.push_back(TimedInfoArticle(port, code, "127.0.0.3", 3000));
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
  }
  const double floodWall = Seconds(Clock::now() - floodStart);
  const double cpuFlood = CpuSeconds(server.Pid()) - cpuBefore;
  flood.Stop();

  const auto percentile = [](std::vector<double> ms, double share) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0
                      : ms[std::min(ms.size() - 1,
                                    static_cast<size_t>(share * static_cast<double>(ms.size())))];
  };
  const double floorMs = std::max(percentile(idle.Ms, 0.5), 0.01);
  const double nineTenths = percentile(during.Ms, 0.9);
  std::printf("catalogue of %d articles; the flooding host asked %lld grids in %.1f s\n",
              options.Articles, asked.load(), floodWall);
  std::printf("idle server's INFOARTICLE (the floor): %s\n", idle.Text(bound).c_str());
  std::printf("other host's INFOARTICLE during the flood: %s (%.0f %%)\n",
              during.Text(bound).c_str(),
              100.0 * during.Within(bound) / std::max(during.Sent(), 1));
  if (nineTenths >= 1e9) {
    std::printf("more than one in ten not answered within 3 s (idle median %.2f ms)\n", floorMs);
  } else {
    // A reply queued behind another host's waits a send step for its turn.
    std::printf(
        "nine in ten answered within %.0f ms: %.0f times the idle median of %.2f ms, %.1f send "
        "steps of 20 ms\n",
        nineTenths, nineTenths / floorMs, floorMs, nineTenths / 20.0);
  }
  std::printf("other host's bare probes answered within 3 s: %d of %d\n", probesAnswered, probes);
  std::printf("server's processor time during the flood: %.2f s in %.1f s (%.0f %% of one core)\n",
              cpuFlood, floodWall, 100.0 * cpuFlood / floodWall);
  std::printf("trace.txt: %lld bytes\n", server.TraceBytes());
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--server") {
      options.Server = fs::absolute(value).string();
    } else if (name == "--articles") {
      options.Articles = std::atoi(value.c_str());
    } else if (name == "--grid-articles") {
      options.GridArticles = std::atoi(value.c_str());
    } else if (name == "--hog-seconds") {
      options.HogSeconds = std::atoi(value.c_str());
    } else if (name == "--flood-seconds") {
      options.FloodSeconds = std::atoi(value.c_str());
    } else if (name == "--grids-seconds") {
      options.GridsSeconds = std::atoi(value.c_str());
    } else if (name == "--only") {
      options.Only = value;
    } else {
      std::fprintf(stderr, "fairness: unknown option %s\n", name.c_str());
      std::exit(2);
    }
  }
  return options;
}

}  // namespace
}  // namespace vorelan::bench

int main(int argc, char** argv) {
  using namespace vorelan::bench;
  const TOptions options = ParseOptions(argc, argv);
  const struct {
    const char* Name;
    void (*Run)(const TOptions&);
  } scenarios[] = {{"idle", Idle},   {"hog", Hog},     {"grid", Grid},   {"flood", Flood},
                   {"ports", Ports}, {"crowd", Crowd}, {"lists", Lists}, {"grids", Grids}};
  std::printf("server: %s\n",
              options.Server.empty() ? vorelan::e2e::ServerPath().c_str() : options.Server.c_str());
  for (const auto& scenario : scenarios) {
    if (options.Only.empty() || options.Only == scenario.Name) scenario.Run(options);
  }
  return 0;
}
