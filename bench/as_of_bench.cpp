// What rebuilding the catalogue as of a moment costs: at 100,000 articles
// with a day's journal of 50,000 changes (updates with the article as it
// was, scans, barcodes, counters, reassignments), --maintenance as-of's
// rebuild (the backup loaded, the journal read and replayed, the file
// written) against the load of the catalogue as a start does it (the file
// parsed and the article look-up built), the two in turn within each
// iteration so that a loaded machine slows both alike. The figure is the
// counter "as_of_over_load" (goal: at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/larticle_record.h"
#include "app/server/catalogue_as_of.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kArticles = 100000;
constexpr int kChanges = 50000;

double Seconds(Clock::duration D) { return std::chrono::duration<double>(D).count(); }

// One change of the day, the i-th, on ACode.
std::string ChangeLine(int I, const std::string& ACode) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2024-03-11 %02d:%02d:%02d", 8 + I / 3600 % 12, I / 60 % 60,
                I % 60);
  const std::string lead = std::string(stamp) + ";192.168.1." + std::to_string(20 + I % 5) + ":5" +
                           std::to_string(1000 + I % 7) + ";";
  switch (I % 5) {
    case 0:
    case 1:
      return lead + "UPDATEARTICLE;" + ACode + ";ARTICLE MODIFIE " + std::to_string(I) +
             ";1,50;3,20;2,13;10;3401234567890;" + ACode +
             ";ARTICLE D'AVANT;1,00;2,00;2,00;10;-\r\n";
    case 2: return lead + "ARTICLESCANSTOCK;" + ACode + "\r\n";
    case 3: return lead + "ADDBARCODE;" + ACode + ";34000000" + std::to_string(10000 + I) + "\r\n";
    default: return lead + "UPDATESTATSARTICLES;" + ACode + ";1;2;3;4\r\n";
  }
}

// The data folder: the catalogue, the same file as the day's backup taken
// at midnight with its point, and the day's journal.
class TAsOfData {
 public:
  TAsOfData() {
    std::filesystem::create_directories("Data/Backups");
    std::filesystem::create_directories("Data/Changes");
    const testing::TCatalogueGenerator generator;
    generator.WriteFile("Data/Articles.xml", kArticles);
    std::filesystem::copy_file("Data/Articles.xml", "Data/Backups/Articles-2024-03-11.xml");
    std::ofstream("Data/Backups/Articles-2024-03-11.point", std::ios::binary)
        << "journal=2024-03-11.log\r\noffset=0\r\ntaken=2024-03-11 00:00:00\r\n";
    const std::vector<std::string> codes = generator.Codes(kArticles);
    std::ofstream journal("Data/Changes/2024-03-11.log", std::ios::binary);
    for (int i = 0; i < kChanges; ++i) {
      journal << ChangeLine(i, codes[static_cast<size_t>(i) * 7919 % codes.size()]);
    }
  }

 private:
  testing::TTempDir fDir{testing::TDirUse::AsCurrent};
};

void BM_AsOfOverLoad(benchmark::State& state) {
  static TAsOfData data;
  Clock::duration load{};
  Clock::duration asOf{};
  size_t replayed = 0;
  int64_t round = 0;
  const auto loadOnce = [&] {
    const Clock::time_point start = Clock::now();
    std::string reason;
    std::unique_ptr<TXMLDBManager> store = TXMLDBManager::Create("Data/Articles.xml", reason);
    store->PrepareFilter(CONST_ARTICLE_LIST, CONST_ARTICLE_RECORD, CONST_FIELD_CODE);
    load += Clock::now() - start;
    benchmark::DoNotOptimize(store.get());
  };
  const auto asOfOnce = [&] {
    const Clock::time_point start = Clock::now();
    TCatalogueRebuild rebuild;
    std::string reason;
    if (!rebuild.Build("2024-03-11 23:59:59", "as-of.xml", reason) || !rebuild.Save(reason)) {
      state.SkipWithError(reason.c_str());
    }
    replayed = rebuild.Replayed();
    asOf += Clock::now() - start;
  };
  for (auto _ : state) {
    // The order alternates, so neither side always follows the other.
    if (round++ % 2 == 0) {
      loadOnce();
      asOfOnce();
    } else {
      asOfOnce();
      loadOnce();
    }
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["load_ms"] = 1000 * Seconds(load) / rounds;
  state.counters["as_of_ms"] = 1000 * Seconds(asOf) / rounds;
  state.counters["as_of_over_load"] = Seconds(asOf) / Seconds(load);
  state.counters["replayed"] = static_cast<double>(replayed);
}
BENCHMARK(BM_AsOfOverLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vorelan

BENCHMARK_MAIN();
