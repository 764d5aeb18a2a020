// The statistics, scan and maintenance handlers on generated catalogues of
// 10,000 and 100,000 articles: ARTICLESCAN, an UPDATESTATSARTICLES of 1,000
// groups and the catalogue check (its save included), each as time per call
// and the peak heap the call takes on top of what was already allocated.
//
// Each catalogue is generated (fixed seed) into a temporary working
// directory of its own, where the main window is started as the server
// would be; the directories are removed at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "app/catalogue/larticle_record.h"
#include "bench/bench_support.h"

namespace vorelan {
namespace {

using bench::CodeAt;
using bench::Report;
using bench::TBenchServer;
using bench::TrackPeakHeap;

TBenchServer& ServerFor(int ArticleCount) { return TBenchServer::For(ArticleCount); }

void BM_ArticleScan(benchmark::State& state) {
  TBenchServer& server = ServerFor(static_cast<int>(state.range(0)));
  size_t peak = 0;
  int64_t step = 0;
  for (auto _ : state) {
    const std::string code = CodeAt(server, step);
    const bool intoStock = (step++ % 2) == 0;
    TrackPeakHeap(peak,
                  [&] { benchmark::DoNotOptimize(server.Window().ScanArticle(code, intoStock)); });
  }
  Report(state, server, peak);
}
BENCHMARK(BM_ArticleScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UpdateStatsArticles1000Groups(benchmark::State& state) {
  TBenchServer& server = ServerFor(static_cast<int>(state.range(0)));
  size_t peak = 0;
  int64_t step = 0;
  // The article index is built by the first look-up of the process; it is
  // measured by that first call, not here.
  server.Window().ScanArticle(CodeAt(server, 0), true);
  for (auto _ : state) {
    state.PauseTiming();
    std::string request;
    for (int g = 0; g < 1000; ++g) {
      request += CodeAt(server, step++) + ";" + std::to_string(g) + ";" + std::to_string(g % 50) +
                 ";" + std::to_string(g % 20) + ";" + std::to_string(g % 5) + ";";
    }
    request.pop_back();
    state.ResumeTiming();
    TrackPeakHeap(peak,
                  [&] { benchmark::DoNotOptimize(server.Window().UpdateStatsArticles(request)); });
  }
  Report(state, server, peak);
}
BENCHMARK(BM_UpdateStatsArticles1000Groups)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first look-up by code after start-up (or after an article was added or
// removed) builds the index of the article list.
void BM_FirstLookupAfterStart(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TBenchServer& server = ServerFor(count);
    // Adding and removing an article both clear the index.
    server.Window().Catalogue().Store().Put(Entete("NOUVEL-ARTICLE") + ".code=x");
    server.Window().Catalogue().Store().Delete(Entete("NOUVEL-ARTICLE"));
    state.ResumeTiming();
    TrackPeakHeap(peak, [&] {
      benchmark::DoNotOptimize(server.Window().ScanArticle(CodeAt(server, 1), true));
    });
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024;
  }
}
BENCHMARK(BM_FirstLookupAfterStart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CheckBaseAndCorrige(benchmark::State& state) {
  TBenchServer& server = ServerFor(static_cast<int>(state.range(0)));
  size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    server.Window().Button2Click();
    state.ResumeTiming();
    TrackPeakHeap(peak, [&] { server.Window().CheckBaseAndCorrige_ButtonClick(); });
  }
  state.counters["log_lines"] = server.Window().Controls().Articles_Memo.Count();
  Report(state, server, peak);
}
BENCHMARK(BM_CheckBaseAndCorrige)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace vorelan

BENCHMARK_MAIN();
