#include "bench/bench_support.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include <pugixml.hpp>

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

namespace vorelan::bench {

size_t MarkHeap() {
  gHeapPeak = gHeapNow;
  return gHeapNow;
}

size_t PeakSince(size_t Mark) { return gHeapPeak - Mark; }

TBenchServer& TBenchServer::For(int ArticleCount, const TOnStart& OnStart) {
  static std::unique_ptr<TBenchServer> current;
  if (!current || current->fCount != ArticleCount) {
    current.reset();
    current.reset(new TBenchServer(ArticleCount));
    if (OnStart) OnStart(current->Window());
  }
  return *current;
}

void TrackPeakHeap(size_t& Peak, const std::function<void()>& Call) {
  const size_t mark = MarkHeap();
  Call();
  Peak = std::max(Peak, PeakSince(mark));
}

TBenchServer::TBenchServer(int ArticleCount) : fCount(ArticleCount) {
  testing::TCatalogueGenerator generator;
  generator.WriteFile((fHarness.Dir / "Data/Articles.xml").string(), ArticleCount);
  fCodes = generator.Codes(ArticleCount);
  std::string reason;
  if (!fHarness.Start(reason)) {
    std::fprintf(stderr, "cannot start: %s\n", reason.c_str());
    std::exit(1);
  }
}

double TBenchServer::FileMB() const {
  return static_cast<double>(std::filesystem::file_size(fHarness.Dir / "Data/Articles.xml")) / 1e6;
}

std::string CodeAt(const TBenchServer& Server, int64_t Step) {
  const auto& codes = Server.Codes();
  return codes[static_cast<size_t>((Step * 7919) % static_cast<int64_t>(codes.size()))];
}

void Report(benchmark::State& State, TBenchServer& Server, size_t Peak) {
  State.counters["peak_heap_KB"] = static_cast<double>(Peak) / 1024;
  State.counters["file_MB"] = Server.FileMB();
  State.counters["errors"] = Server.Errors();
}

}  // namespace vorelan::bench
