// The five grid handlers on generated catalogues of 10,000 and 100,000
// articles: time per request, the reply's size and the peak of heap memory
// the handler itself takes (every allocation counted, the XML document's
// included).
//
// Each catalogue is generated (fixed seed) into a temporary working directory
// and served by one main window, started as the server starts it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/server/vorelan_server_dispatcher.h"
#include "bench/bench_support.h"

namespace vorelan {
namespace {

// One benchmark: a command of the table, called as the dispatcher calls it,
// and what is set up, untimed, before each call.
struct TGrid {
  const char* Name;
  const char* Keyword;
  std::function<void(TArticles_Form&)> Prepare;
};

void RunGrid(benchmark::State& State, int Count, const TGrid& Grid) {
  // One catalogue at a time: the benchmarks are registered count by count.
  bench::TBenchServer& server = bench::TBenchServer::For(Count);
  TArticles_Form& form = server.Window();
  const TCommand* command = FindCommand(Grid.Keyword);
  if (command == nullptr) {
    State.SkipWithError("no such command");
    return;
  }
  const std::string keyword = Grid.Keyword, message, address = "10.0.0.1";
  size_t replyBytes = 0;
  size_t peakBytes = 0;
  for (auto _ : State) {
    if (Grid.Prepare) {
      State.PauseTiming();
      Grid.Prepare(form);
      State.ResumeTiming();
    }
    std::string reply;
    bench::TrackPeakHeap(peakBytes, [&] {
      reply = command->Handler(form.Catalogue(), {keyword, message, address});
    });
    replyBytes = reply.size();
    benchmark::DoNotOptimize(reply.data());
    State.PauseTiming();
    form.Button2Click();
    State.ResumeTiming();
  }
  State.counters["reply_MB"] = static_cast<double>(replyBytes) / 1e6;
  State.counters["heap_peak_MB"] = static_cast<double>(peakBytes) / 1e6;
  State.counters["errors"] = server.Errors();
}

// 1000 changes waiting for the client 10.0.0.1.
void PendingUpdates(TArticles_Form& Form) {
  TGrilleUpdatesList& lists = Form.Catalogue().GrilleArticlesUpdates;
  lists.Register("10.0.0.1", Form.Clock().Now());
  for (int i = 0; i < 1000; ++i) lists.Append("3400930000001;DOLIPRANE 500MG CPR 16;1,20;2,18");
}

const std::vector<TGrid>& Grids() {
  static const std::vector<TGrid> grids = {
      {"GRILLEARTICLES", "GRILLEARTICLES", {}},
      {"GRILLEARTICLESTELSUN", "GRILLEARTICLESTELSUN", {}},
      {"GRILLEARTICLESORVINE", "GRILLEARTICLESORVINE", {}},
      {"GRILLEARTICLESSITE", "GRILLEARTICLESSITE", {}},
      {"GRILLEARTICLESPOUREXTRACTEUR", "GRILLEARTICLESPOUREXTRACTEUR", {}},
      {"UPDATEGRILLEARTICLES_1000_entries", "UPDATEGRILLEARTICLES", PendingUpdates},
  };
  return grids;
}

}  // namespace
}  // namespace vorelan

int main(int argc, char** argv) {
  for (const int count : {10000, 100000}) {
    for (const vorelan::TGrid& grid : vorelan::Grids()) {
      benchmark::RegisterBenchmark(
          (std::string(grid.Name) + "/" + std::to_string(count)).c_str(),
          [count, &grid](benchmark::State& state) { vorelan::RunGrid(state, count, grid); })
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
