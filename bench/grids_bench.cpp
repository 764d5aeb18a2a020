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

#include "bench/bench_support.h"

namespace vorelan {
namespace {

using THandler = std::function<std::string(TArticles_Form&)>;

void RunGrid(benchmark::State& State, int Count, const THandler& Handler) {
  // One catalogue at a time: the benchmarks are registered count by count.
  bench::TBenchServer& server = bench::TBenchServer::For("grids", Count);
  TArticles_Form& form = server.Window();
  size_t replyBytes = 0;
  size_t peakBytes = 0;
  for (auto _ : State) {
    const size_t mark = bench::MarkHeap();
    const std::string reply = Handler(form);
    peakBytes = std::max(peakBytes, bench::PeakSince(mark));
    replyBytes = reply.size();
    benchmark::DoNotOptimize(reply.data());
    State.PauseTiming();
    form.Controls.Articles_Memo.Clear();
    State.ResumeTiming();
  }
  State.counters["reply_MB"] = static_cast<double>(replyBytes) / 1e6;
  State.counters["heap_peak_MB"] = static_cast<double>(peakBytes) / 1e6;
  State.counters["errors"] = server.Errors;
}

struct TGrid {
  const char* Name;
  THandler Handler;
};

const std::vector<TGrid>& Grids() {
  static const std::vector<TGrid> grids = {
      {"GRILLEARTICLES", [](TArticles_Form& F) { return F.BuildGrilleArticles("10.0.0.1"); }},
      {"GRILLEARTICLESTELSUN",
       [](TArticles_Form& F) { return F.BuildGrilleArticlesPourProd("10.0.0.1"); }},
      {"GRILLEARTICLESORVINE",
       [](TArticles_Form& F) { return F.BuildGrilleArticlesPourOrvine("10.0.0.1"); }},
      {"GRILLEARTICLESSITE",
       [](TArticles_Form& F) { return F.BuildGrilleArticlesPourSite("10.0.0.1"); }},
      {"GRILLEARTICLESPOUREXTRACTEUR",
       [](TArticles_Form& F) { return F.BuildGrilleArticlesPourExtracteur(); }},
      {"UPDATEGRILLEARTICLES_1000_entries",
       [](TArticles_Form& F) {
         TGrilleUpdatesList& lists = *F.GrilleArticlesUpdates;
         auto* record = lists.GetItem(GetUpdateListIdx("10.0.0.1", lists));
         for (int i = 0; i < 1000; ++i)
           record->ValStringList.push_back("3400930000001;DOLIPRANE 500MG CPR 16;1,20;2,18");
         return F.UpdateGrilleArticles("10.0.0.1");
       }},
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
          [count, &grid](benchmark::State& state) { vorelan::RunGrid(state, count, grid.Handler); })
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
