// The maintenance buttons pressed one after another in a server's window on
// its own loop, while a client probes the server with "test;": how long each
// run took and what the probes sent during it met. The window tests of both
// ports and the benchmark of the buttons share it; each port says how a
// button is pressed and how its loop turns.
#pragma once

#include <string>
#include <vector>

#include "app/server/vorelan_server_unit.h"
#include "platform/view_pace.h"
#include "tests/support/probe_sender.h"

namespace vorelan::testing {

// The four buttons by their captions, the long walks first.
struct TMaintenanceButton {
  const char* Caption;
  // Whether the run lasts long enough at 20,000 articles for a probe to
  // fall inside it (the statistics list is one read of the catalogue).
  bool Long;
};
inline constexpr TMaintenanceButton CONST_MAINTENANCE_BUTTONS[] = {
    {"Check Base ET CORRIGE", true},
    {"Listing Articles", true},
    {"Stock", false},
    {"Button1", false},
};

struct TButtonRun {
  std::string Caption;
  bool Long = false;
  bool Finished = false;
  long long RunMs = 0;
  // The probes sent from the press until the window has shown what the run
  // left (the views' pace twice over after its end), and how many of them
  // left before the run's end.
  std::vector<TProbe> During;
  size_t SentInRun = 0;
};

// How long the window may take after a run to show what the run left.
inline constexpr int CONST_WINDOW_SETTLE_MS = 2 * CONST_VIEW_PACE_MS + 100;

// Presses each button in AForm's window (APress, on the loop's thread) with
// a prober on APort, and turns the loop (ATurnUntil(done, ms): until done()
// or ms pass) until the run is over and the prober has stopped.
template <class TPress, class TTurnUntil>
std::vector<TButtonRun> PressEachButton(TArticles_Form& AForm, uint16_t APort, TPress APress,
                                        TTurnUntil ATurnUntil) {
  std::vector<TButtonRun> runs;
  for (const TMaintenanceButton& button : CONST_MAINTENANCE_BUTTONS) {
    TButtonRun run;
    run.Caption = button.Caption;
    run.Long = button.Long;
    TProbeSender prober(APort, 5);
    // The probes go on before the press.
    ATurnUntil([&] { return prober.Probes().size() >= 5; }, 10000);
    const long long start = SteadyMs();
    APress(button.Caption);
    run.Finished = ATurnUntil([&] { return !AForm.MaintenanceRunning(); }, 300000);
    const long long end = SteadyMs();
    ATurnUntil([] { return false; }, CONST_WINDOW_SETTLE_MS);
    prober.RequestStop();
    ATurnUntil([&] { return prober.Ended(); }, 10000);
    prober.Stop();
    run.RunMs = end - start;
    run.During = prober.SentBetween(start, end + CONST_WINDOW_SETTLE_MS);
    run.SentInRun = prober.SentBetween(start, end).size();
    runs.push_back(run);
  }
  return runs;
}

// One line per run, for the test's output and the benchmark's table.
void PrintRun(const TButtonRun& ARun);

}  // namespace vorelan::testing
