// The statistics, scan and maintenance handlers on generated catalogues of
// 10,000 and 100,000 articles: ARTICLESCAN, an UPDATESTATSARTICLES of 1,000
// groups and the catalogue check (its save included), each as time per call
// and the peak heap the call takes on top of what was already allocated.
//
// Each catalogue is generated (fixed seed) into a temporary working
// directory of its own, where the main window is started as the server
// would be; the directories are removed at exit.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "app/vorelan_server_unit.h"
#include "common/larticle_record.h"
#include "common/ltrace_unit.h"
#include "tests/app/fake_platform.h"
#include "tests/support/catalogue_generator.h"

// --- Heap accounting -----------------------------------------------------------
// Every allocation of the program (operator new and the XML document's own
// allocator) is counted, so the peak a handler reaches above its starting
// point can be read after the call.
namespace {

size_t gHeapNow = 0;
size_t gHeapPeak = 0;

// Kept out of line: the compiler would otherwise see operator new's memory
// reach free() and warn of a mismatch that is intended here.
__attribute__((noinline)) void* CountedAlloc(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p) {
    gHeapNow += malloc_usable_size(p);
    gHeapPeak = std::max(gHeapPeak, gHeapNow);
  }
  return p;
}

__attribute__((noinline)) void CountedFree(void* p) {
  if (!p) return;
  const size_t size = malloc_usable_size(p);
  gHeapNow = gHeapNow >= size ? gHeapNow - size : 0;
  std::free(p);
}

// Installed before main, before any document exists.
const bool gPugiCounted = [] {
  pugi::set_memory_management_functions(CountedAlloc, CountedFree);
  return true;
}();

// Starts the peak afresh from the present level; PeakSince answers how far
// above that level the heap went.
size_t MarkHeap() {
  gHeapPeak = gHeapNow;
  return gHeapNow;
}
size_t PeakSince(size_t mark) { return gHeapPeak - mark; }

}  // namespace

void* operator new(size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace vorelan {
namespace {

namespace fs = std::filesystem;

// One started main window on a generated catalogue, in its own directory.
// Only one window exists at a time: asking for another size replaces it.
class TBenchServer {
 public:
  static TBenchServer& For(int ArticleCount) {
    static std::unique_ptr<TBenchServer> current;
    if (!current || current->fCount != ArticleCount) {
      current.reset();
      current.reset(new TBenchServer(ArticleCount));
    }
    return *current;
  }

  ~TBenchServer() {
    Form.reset();
    fs::current_path(fPrevious);
    std::error_code ignored;
    fs::remove_all(fDir, ignored);
  }

  TArticles_Form& Window() { return *Form; }
  const std::vector<std::string>& Codes() const { return fCodes; }
  double FileMB() const { return static_cast<double>(fs::file_size(fDir / "Data/Articles.xml")) / 1e6; }
  int Errors = 0;

 private:
  explicit TBenchServer(int ArticleCount) : fCount(ArticleCount) {
    fDir = fs::temp_directory_path() /
           ("vorelan-stock-bench-" + std::to_string(::getpid()) + "-" + std::to_string(ArticleCount));
    fs::create_directories(fDir / "Data");
    fPrevious = fs::current_path();
    fs::current_path(fDir);
    std::ofstream("Data/Parametres.ini", std::ios::binary) << "[general]\r\nArticlesServerPort=0\r\n";
    testing::TCatalogueGenerator generator;
    generator.WriteFile("Data/Articles.xml", ArticleCount);
    fCodes = generator.Codes(ArticleCount);
    // Reports are counted, not shown: nothing here should report.
    M->SetErrorBoxHook([this](const std::string&) { ++Errors; });
    Form = std::make_unique<TArticles_Form>(&fUdp, fTimers);
    std::string reason;
    if (!Form->FormCreate(reason)) {
      std::fprintf(stderr, "cannot start: %s\n", reason.c_str());
      std::exit(1);
    }
  }

  int fCount;
  fs::path fDir;
  fs::path fPrevious;
  std::vector<std::string> fCodes;
  testing_app::TFakeUdp fUdp;
  testing_app::TFakeTimerFactory fTimers;
  std::unique_ptr<TArticles_Form> Form;
};

// Codes spread over the whole catalogue, so reads do not all stop early.
std::string CodeAt(const TBenchServer& Server, int64_t Step) {
  const auto& codes = Server.Codes();
  return codes[static_cast<size_t>((Step * 7919) % static_cast<int64_t>(codes.size()))];
}

void Report(benchmark::State& state, TBenchServer& server, size_t peak) {
  state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024;
  state.counters["file_MB"] = server.FileMB();
  state.counters["errors"] = server.Errors;
}

void BM_ArticleScan(benchmark::State& state) {
  TBenchServer& server = TBenchServer::For(static_cast<int>(state.range(0)));
  size_t peak = 0;
  int64_t step = 0;
  for (auto _ : state) {
    const std::string code = CodeAt(server, step);
    const bool intoStock = (step++ % 2) == 0;
    const size_t mark = MarkHeap();
    benchmark::DoNotOptimize(server.Window().ScanArticle(code, intoStock));
    peak = std::max(peak, PeakSince(mark));
  }
  Report(state, server, peak);
}
BENCHMARK(BM_ArticleScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UpdateStatsArticles1000Groups(benchmark::State& state) {
  TBenchServer& server = TBenchServer::For(static_cast<int>(state.range(0)));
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
    const size_t mark = MarkHeap();
    benchmark::DoNotOptimize(server.Window().UpdateStatsArticles(request));
    peak = std::max(peak, PeakSince(mark));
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
    TBenchServer& server = TBenchServer::For(count);
    // Adding and removing an article both clear the index.
    server.Window().ArticlesXMLDBMgr->Put(Entete("NOUVEL-ARTICLE") + ".code=x");
    server.Window().ArticlesXMLDBMgr->Delete(Entete("NOUVEL-ARTICLE"));
    state.ResumeTiming();
    const size_t mark = MarkHeap();
    benchmark::DoNotOptimize(server.Window().ScanArticle(CodeAt(server, 1), true));
    peak = std::max(peak, PeakSince(mark));
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024;
  }
}
BENCHMARK(BM_FirstLookupAfterStart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CheckBaseAndCorrige(benchmark::State& state) {
  TBenchServer& server = TBenchServer::For(static_cast<int>(state.range(0)));
  size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    server.Window().Controls.Articles_Memo.Clear();
    state.ResumeTiming();
    const size_t mark = MarkHeap();
    server.Window().CheckBaseAndCorrige_ButtonClick();
    peak = std::max(peak, PeakSince(mark));
  }
  state.counters["log_lines"] = server.Window().Controls.Articles_Memo.Count();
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
