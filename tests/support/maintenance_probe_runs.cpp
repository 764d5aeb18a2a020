/*
 * Prints a run's timings and probe counts as one aligned line.
 */
#include "tests/support/maintenance_probe_runs.h"

#include <cstdio>

namespace vorelan::testing {

void PrintRun(const TButtonRun& ARun) {
  int answered = 0;
  for (const TProbe& probe : ARun.During) answered += probe.Answered;
  // During also holds the probes sent after the run's end: 12 of them with SentInRun at 9 print as
  // 9 and 3.
  std::printf(
      "%-22s run %6lld ms, %4zu probes in the run and %4zu until the window settled, %4d "
      "answered, worst delay %5lld ms\n",
      ARun.Caption.c_str(), ARun.RunMs, ARun.SentInRun, ARun.During.size() - ARun.SentInRun,
      answered, TProbeSender::WorstDelayMs(ARun.During));
  std::fflush(stdout);
}

}  // namespace vorelan::testing
