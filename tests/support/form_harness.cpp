/*
 * Runs the window on the harness's own socket, timers and disk writer; after Start, RunDisk turns
 * disk work and timers by hand until both settle or a bound is reached.
 */
#include "tests/support/form_harness.h"

#include <filesystem>

namespace vorelan::testing {

TFormHarness::TFormHarness() {
  std::filesystem::create_directories(Dir / "Data");
  WriteData("Parametres.ini", "[general]\r\nArticlesServerPort=0\r\n");
}

TFormHarness::~TFormHarness() {
  if (Form) Form->FormClose();
  Form.reset();
}

void TFormHarness::WriteData(const std::string& Name, const std::string& Text) const {
  WriteWholeFile(Dir / "Data" / Name, Text);
}

bool TFormHarness::Start(std::string& Reason, std::optional<TClock::TTimePoint> FixedNow) {
  Form = std::make_unique<TArticles_Form>(&Udp, Timers, &Disk);
  // File system and clock are set before FormCreate, so start-up already uses them.
  Form->SetFileSystem(*Files);
  if (FixedNow) Form->Clock().SetFixed(*FixedNow);
  return Form->FormCreate(Reason);
}

void TFormHarness::RunDisk() {
  for (int turns = 0; turns < 10000; ++turns) {
    // Read before RunAll(): a checkpoint that ends during it still gets one timer step and another
    // look at Pending().
    const bool checkpoint =
        Form && Form->HasCatalogue() && Form->Catalogue().Log().CheckpointRunning();
    if (Disk.Pending() == 0 && !checkpoint) break;
    Disk.RunAll();
    // A checkpoint's next step comes on a timer.
    if (checkpoint) Timers.Advance(1);
  }
  // The replies released leave at the protocol's pace.
  for (int steps = 0; steps < 10000 && Form && Form->Communicator() &&
                      (Form->Communicator()->QueuedDatagrams() > 0 ||
                       !Form->Communicator()->PendingDatagram().Text.empty());
       ++steps) {
    Timers.Advance(CONST_SEND_STEP_MS);
  }
}

}  // namespace vorelan::testing
