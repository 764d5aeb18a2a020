// The five grid handlers on generated catalogues of 10,000 and 100,000
// articles: time per request, the reply's size and the peak of heap memory
// the handler itself takes (counted by this program's operator new).
//
// Each catalogue is generated (fixed seed) into a temporary working directory
// and served by one main window, started as the server starts it.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/vorelan_server_unit.h"
#include "common/ltrace_unit.h"
#include "tests/app/fake_platform.h"
#include "tests/support/catalogue_generator.h"

// ---- Heap accounting: live bytes and their peak ------------------------------

namespace {
size_t gLiveBytes = 0;
size_t gPeakBytes = 0;
}  // namespace

void* operator new(size_t Size) {
  void* p = std::malloc(Size == 0 ? 1 : Size);
  if (p == nullptr) throw std::bad_alloc();
  gLiveBytes += malloc_usable_size(p);
  gPeakBytes = std::max(gPeakBytes, gLiveBytes);
  return p;
}
// The memory came from malloc in operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  gLiveBytes -= malloc_usable_size(p);
  std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace vorelan {
namespace {

namespace fs = std::filesystem;

// A main window serving a generated catalogue from a directory of its own;
// the directory is left and removed afterwards.
class TServedCatalogue {
 public:
  explicit TServedCatalogue(int Count) {
    fDir = fs::temp_directory_path() /
           ("vorelan-grids-bench-" + std::to_string(::getpid()) + "-" + std::to_string(Count));
    fs::create_directories(fDir / "Data");
    std::ofstream(fDir / "Data/Parametres.ini", std::ios::binary)
        << "[general]\r\nArticlesServerPort=0\r\n";
    testing::TCatalogueGenerator().WriteFile((fDir / "Data/Articles.xml").string(), Count);
    fPrevious = fs::current_path();
    fs::current_path(fDir);
    Form = std::make_unique<TArticles_Form>(&fUdp, fTimers);
    std::string reason;
    if (!Form->FormCreate(reason)) std::fprintf(stderr, "%s\n", reason.c_str());
  }
  ~TServedCatalogue() {
    Form.reset();  // closing saves the catalogue: still inside the directory
    fs::current_path(fPrevious);
    std::error_code ignored;
    fs::remove_all(fDir, ignored);
  }
  std::unique_ptr<TArticles_Form> Form;

 private:
  fs::path fDir;
  fs::path fPrevious;
  testing_app::TFakeUdp fUdp;
  testing_app::TFakeTimerFactory fTimers;
};

// One catalogue at a time: the benchmarks are registered count by count.
TArticles_Form& Served(int Count) {
  static int servedCount = 0;
  static std::unique_ptr<TServedCatalogue> served;
  if (servedCount != Count) {
    served.reset();
    served = std::make_unique<TServedCatalogue>(Count);
    servedCount = Count;
  }
  return *served->Form;
}

using THandler = std::function<std::string(TArticles_Form&)>;

void RunGrid(benchmark::State& State, int Count, const THandler& Handler) {
  TArticles_Form& form = Served(Count);
  size_t replyBytes = 0;
  size_t peakBytes = 0;
  for (auto _ : State) {
    const size_t before = gLiveBytes;
    gPeakBytes = gLiveBytes;
    const std::string reply = Handler(form);
    peakBytes = std::max(peakBytes, gPeakBytes - before);
    replyBytes = reply.size();
    benchmark::DoNotOptimize(reply.data());
    State.PauseTiming();
    form.Controls.Articles_Memo.Clear();
    State.ResumeTiming();
  }
  State.counters["reply_MB"] = static_cast<double>(replyBytes) / 1e6;
  State.counters["heap_peak_MB"] = static_cast<double>(peakBytes) / 1e6;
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
