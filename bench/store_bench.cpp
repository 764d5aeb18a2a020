// The catalogue store at 1,000, 10,000 and 100,000 articles: load, one
// column read, one read and one write through the article prefix, a save,
// and the memory the loaded catalogue takes.
//
// The catalogues are generated (fixed seed) into a temporary folder at the
// first use and removed at exit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/catalogue/larticle_record.h"
#include "log/ltrace_unit.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

// The generated catalogues, made once each in one temporary folder.
class TBenchFolder {
 public:
  // The generated catalogue of Count articles (made once).
  const std::string& Catalogue(int Count) {
    auto it = fFiles.find(Count);
    if (it != fFiles.end()) return it->second;
    const std::string file = (fDir / ("Articles-" + std::to_string(Count) + ".xml")).string();
    testing::TCatalogueGenerator().WriteFile(file, Count);
    return fFiles.emplace(Count, file).first->second;
  }

 private:
  testing::TTempDir fDir;
  std::map<int, std::string> fFiles;
};

TBenchFolder& Folder() {
  static TBenchFolder folder;
  return folder;
}

std::unique_ptr<TXMLDBManager> Open(int Count) {
  std::string reason;
  auto store = TXMLDBManager::Create(Folder().Catalogue(Count), reason);
  if (!store) std::fprintf(stderr, "%s\n", reason.c_str());
  return store;
}

// A field of /proc/self/status, in kilobytes.
double StatusKB(const std::string& Field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(Field + ":", 0) == 0) return std::stod(line.substr(Field.size() + 1));
  }
  return 0;
}

// The code of the article in the middle of the catalogue.
std::string MiddleCode(int Count) { return testing::TCatalogueGenerator().Codes(Count)[Count / 2]; }

void BM_Load(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Folder().Catalogue(count);
  double rssBefore = StatusKB("VmRSS");
  double rssAfter = 0;
  for (auto _ : state) {
    auto store = Open(count);
    state.PauseTiming();
    rssAfter = StatusKB("VmRSS");
    store.reset();  // destruction saves the catalogue: not part of loading
    state.ResumeTiming();
  }
  state.counters["file_MB"] =
      static_cast<double>(std::filesystem::file_size(Folder().Catalogue(count))) / 1e6;
  state.counters["store_MB"] = (rssAfter - rssBefore) / 1024;
  state.counters["VmRSS_MB"] = rssAfter / 1024;
  state.counters["VmHWM_MB"] = StatusKB("VmHWM") / 1024;
}

void BM_ColumnRead(benchmark::State& state) {
  auto store = Open(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(store->Get("articles.article.code", -1));
}

void BM_PrefixRead(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto store = Open(count);
  const std::string path = Entete(MiddleCode(count)) + ".designation";
  for (auto _ : state) benchmark::DoNotOptimize(store->Get(path, -1));
}

void BM_PrefixPut(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto store = Open(count);
  const std::string path = Entete(MiddleCode(count)) + ".prix_vente=" + EscapePathValue("12,50");
  for (auto _ : state) benchmark::DoNotOptimize(store->Put(path));
}

void BM_Save(benchmark::State& state) {
  auto store = Open(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(store->Save());
}

// Memory first, while nothing larger has been loaded yet.
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefixRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefixPut)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorelan

BENCHMARK_MAIN();
