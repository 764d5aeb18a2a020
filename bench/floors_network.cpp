// The request path against its floor, in one run: a minimal UDP echo (poll,
// recvfrom, sendto) in a child process is what any server costs for one
// request; the real server answers "test;" and INFOARTICLE measured the same
// way (one request at a time, a little more than a send step apart, so that
// each reply is the first after a quiet step). Then the durability rows
// (bench/floors_durability.h), the server's work under a burst of 1,000
// UPDATEARTICLE from one client and under a steady stream of
// ARTICLESCANSTOCK while another client probes it with "test;", and last the
// starts with the log at its bound and without one.
//
// CPU is the server's own (every thread's time on a processor, as the system
// counts it: bench_os.h), so the client's work does not count.
#include "bench/floors_network.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_os.h"
#include "bench/floors_requests.h"
#include "tests/support/temp_dir.h"

namespace vorelan::floors {

namespace fs = std::filesystem;

void RunNetworkFloors(const std::string& DataDir, const std::vector<std::string>& Codes,
                      const TPeerFloors& Peers, std::vector<TRow>& Rows) {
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
  TServerUnderTest server(DataDir, port);
  if (!server.Start()) return;
  const TCpuClock serverCpu = server.Cpu();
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

  TArticlePicker articles{Codes};
  const TPerRequest edit = AddDurableChangeRows(server, articles, Peers, test, Rows);
  AddWrittenBytesAndCheckpointRows(server, articles, Peers, Rows);

  // The burst: one client keeps up to 100 edits waiting for their replies.
  // The replies leave one per 20 ms step whatever the window, so a larger
  // one would only wait longer in the server's socket buffer. Its cost is
  // set against 1,000 "test;", which cost what any request costs.
  std::vector<std::string> edits;
  for (int i = 0; i < 1000; ++i) {
    edits.push_back(EditRequest(Codes[static_cast<size_t>(i) * 104729 % Codes.size()], i));
  }
  const TUnderLoad burst = WithProber(serverCpu, port, edits, 100, 0, "UPDATEARTICLE;ok");
  Rows.push_back({"1,000 UPDATEARTICLE burst " + n + ", server CPU",
                  Ms(burst.CpuMs) + " over " + Ms(burst.WallMs) + "; " + std::to_string(burst.Ok) +
                      " of " + std::to_string(burst.Sent) + " ok",
                  "1,000 \"test;\": " + Ms(test.CpuUs) + " (one edit on a quiet server: " +
                      Ms(edit.CpuUs / 1e3) + " CPU, " + Ms(edit.RoundTripUs / 1e3) + " to \"ok\")",
                  Ratio(burst.CpuMs / test.CpuUs), "(information)"});
  Rows.push_back({"1,000 UPDATEARTICLE burst " + n + ", another client's probes",
                  ProbesText(burst.ProbeMs), "", "", "all <= 100 ms"});

  // The stream: 50 scans a second, each durable before its reply.
  int seconds = 30;
  if (const char* given = std::getenv("VORELAN_FLOORS_STREAM_SECONDS")) seconds = std::atoi(given);
  std::vector<std::string> scans;
  for (int i = 0; i < 50 * seconds; ++i) {
    scans.push_back("ARTICLESCANSTOCK;" + Codes[static_cast<size_t>(i) * 7919 % Codes.size()]);
  }
  const TUnderLoad stream = WithProber(serverCpu, port, scans, 100, 20, "ARTICLESCANSTOCK;ok");
  Rows.push_back({"50 ARTICLESCANSTOCK/s for " + std::to_string(seconds) + " s " + n,
                  ProbesText(stream.ProbeMs) + "; " + std::to_string(stream.Ok) + " of " +
                      std::to_string(stream.Sent) + " ok; server CPU " + Ms(stream.CpuMs),
                  "", "", "probes <= 100 ms"});

  AddStartRows(server, articles, Peers, Rows);
}

void os::ServeUdpEcho() {
  TUdpSocket socket;
  std::printf("%u\n", static_cast<unsigned>(socket.Port()));
  std::fflush(stdout);
  while (true) socket.EchoOne();
}

}  // namespace vorelan::floors
