// What the window tests of both ports require of each maintenance run
// (tests/support/maintenance_probe_runs.h): it finished, every probe sent
// during it was answered, and a long run did meet some. Header only.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/maintenance_probe_runs.h"

namespace vorelan::testing {

inline void ExpectEveryProbeAnswered(const std::vector<TButtonRun>& ARuns) {
  for (const TButtonRun& run : ARuns) {
    SCOPED_TRACE(run.Caption);
    PrintRun(run);
    EXPECT_TRUE(run.Finished);
    for (const TProbe& probe : run.During) {
      EXPECT_TRUE(probe.Answered) << "a probe sent " << probe.SentMs << " waited "
                                  << probe.DelayMs() << " ms and was not answered";
    }
    // The probes did meet the run, not only what came before and after.
    if (run.Long) {
      EXPECT_GE(run.SentInRun, 1u);
    }
  }
}

}  // namespace vorelan::testing
