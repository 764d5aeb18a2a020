// What the journal of changes costs an edit: UPDATEARTICLE (its save
// included) at 10,000 and 100,000 articles, the journal on and off in turn
// within each iteration, so that a loaded machine slows both alike. The
// figure is the counter "on_over_off", the wall time of the edits with the
// journal over the same edits without it (goal: at most 1.1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/bench_support.h"

namespace vorelan {
namespace {

using bench::CodeAt;
using bench::TBenchServer;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration D) { return std::chrono::duration<double>(D).count(); }

void BM_UpdateArticleJournalOnAndOff(benchmark::State& state) {
  TBenchServer& server = TBenchServer::For(static_cast<int>(state.range(0)));
  TArticles_Form& window = server.Window();
  Clock::duration on{};
  Clock::duration off{};
  int64_t step = 0;
  const auto edit = [&](Clock::duration& Total, int Days) {
    window.Journal().SetDays(Days);
    const std::string request = CodeAt(server, step) + ";ARTICLE MODIFIE " + std::to_string(step) +
                                ";1.5;3,2;2;0,1;3401234567890";
    ++step;
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(window.UpdateArticle(request));
    Total += Clock::now() - start;
  };
  for (auto _ : state) {
    // The order alternates, so neither side always follows the other.
    if (step % 4 == 0) {
      edit(off, 0);
      edit(on, CONST_DEFAULT_CHANGES_DAYS);
    } else {
      edit(on, CONST_DEFAULT_CHANGES_DAYS);
      edit(off, 0);
    }
  }
  const double edits = static_cast<double>(state.iterations());
  state.counters["off_ms"] = 1000 * Seconds(off) / edits;
  state.counters["on_ms"] = 1000 * Seconds(on) / edits;
  state.counters["on_over_off"] = Seconds(on) / Seconds(off);
  state.counters["errors"] = server.Errors();
}
BENCHMARK(BM_UpdateArticleJournalOnAndOff)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
}  // namespace vorelan

BENCHMARK_MAIN();
