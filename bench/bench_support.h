// What the article-handler benchmarks share: counting the heap, so a
// handler's peak can be read after the call, and a main window started on a
// generated catalogue in a temporary directory of its own.
//
// Linking this library replaces the program's operator new and delete and
// the XML document's allocator with counting ones.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/server/vorelan_server_unit.h"
#include "tests/support/form_harness.h"
#include "tests/support/message_capture.h"

namespace vorelan::bench {

// Starts the peak afresh from the present level of the heap and returns
// that level; PeakSince answers how far above it the heap went since.
size_t MarkHeap();
size_t PeakSince(size_t Mark);
// Runs Call and raises Peak to the most heap it took above the level it
// started from.
void TrackPeakHeap(size_t& Peak, const std::function<void()>& Call);

// One started main window on a generated catalogue (fixed seed), in its own
// temporary directory, removed when the window goes.
class TBenchServer {
 public:
  // Called once the window is started, before any benchmark uses it.
  using TOnStart = std::function<void(TArticles_Form&)>;

  // The window for ArticleCount articles. Only one window exists at a time:
  // asking for another size replaces it.
  static TBenchServer& For(int ArticleCount, const TOnStart& OnStart = {});

  TArticles_Form& Window() { return *fHarness.Form; }
  const std::vector<std::string>& Codes() const { return fCodes; }
  double FileMB() const;
  // Error reports are counted, not shown: nothing measured should report.
  int Errors() const { return static_cast<int>(fLog.Errors().size()); }

 private:
  explicit TBenchServer(int ArticleCount);

  int fCount;
  std::vector<std::string> fCodes;
  // Declared first, so that it outlives the window.
  testing::MessageCapture fLog;
  testing::TFormHarness fHarness;
};

// Codes spread over the whole catalogue, so reads do not all stop early.
std::string CodeAt(const TBenchServer& Server, int64_t Step);

// The peak heap, the catalogue's size and the error count as counters.
void Report(benchmark::State& State, TBenchServer& Server, size_t Peak);

}  // namespace vorelan::bench
