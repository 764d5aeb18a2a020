// The article editing handlers on generated catalogues of 10,000 and 100,000
// articles: INFOARTICLE, UPDATEARTICLE (its save included) and ADDBARCODE
// (its save and history rewrite included), each as time per call and the
// peak heap the call takes on top of what was already allocated.
//
// Each catalogue is generated (fixed seed) into a temporary working
// directory of its own, where the main window is started as the server
// would be; the directories are removed at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/bench_support.h"

namespace vorelan {
namespace {

using bench::CodeAt;
using bench::Report;
using bench::TBenchServer;
using bench::TrackPeakHeap;

// The window for ArticleCount articles, with one client of each grid, as a
// till and the production program would be.
TBenchServer& ServerFor(int ArticleCount) {
  return TBenchServer::For(ArticleCount, [](TArticles_Form& Form) {
    Form.Catalogue().GrilleArticlesUpdates.Register("10.0.0.5", Form.Clock().Now());
    Form.Catalogue().GrilleArticlesUpdatesPourProd.Register("10.0.0.6", Form.Clock().Now());
  });
}

void BM_InfoArticle(benchmark::State& state) {
  TBenchServer& server = ServerFor(static_cast<int>(state.range(0)));
  size_t peak = 0;
  int64_t step = 0;
  for (auto _ : state) {
    const std::string code = CodeAt(server, step++);
    TrackPeakHeap(peak, [&] { benchmark::DoNotOptimize(server.Window().BuildArticleInfo(code)); });
  }
  Report(state, server, peak);
}
BENCHMARK(BM_InfoArticle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UpdateArticle(benchmark::State& state) {
  TBenchServer& server = ServerFor(static_cast<int>(state.range(0)));
  size_t peak = 0;
  int64_t step = 0;
  for (auto _ : state) {
    const std::string request = CodeAt(server, step) + ";ARTICLE MODIFIE " + std::to_string(step) +
                                ";1.5;3,2;2;0,1;3401234567890";
    ++step;
    TrackPeakHeap(peak, [&] { benchmark::DoNotOptimize(server.Window().UpdateArticle(request)); });
    state.PauseTiming();
    server.Window().UpdateGrilleArticles("10.0.0.5");
    state.ResumeTiming();
  }
  Report(state, server, peak);
}
BENCHMARK(BM_UpdateArticle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AddBarCode(benchmark::State& state) {
  TBenchServer& server = ServerFor(static_cast<int>(state.range(0)));
  size_t peak = 0;
  int64_t step = 0;
  for (auto _ : state) {
    const std::string request = CodeAt(server, step) + ";99" + std::to_string(step);
    ++step;
    TrackPeakHeap(peak, [&] { benchmark::DoNotOptimize(server.Window().AddBarCode(request)); });
    state.PauseTiming();
    server.Window().UpdateGrilleArticlesPourProd("10.0.0.6");
    state.ResumeTiming();
  }
  Report(state, server, peak);
}
BENCHMARK(BM_AddBarCode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorelan

BENCHMARK_MAIN();
