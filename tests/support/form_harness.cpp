/*
 * Writes the settings file, builds the window on the fake socket and timers, and closes it while
 * its directory still exists.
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
  Form = std::make_unique<TArticles_Form>(&Udp, Timers);
  // Fixed before FormCreate, so that start-up already sees the chosen time.
  if (FixedNow) Form->Clock.SetFixed(*FixedNow);
  return Form->FormCreate(Reason);
}

}  // namespace vorelan::testing
