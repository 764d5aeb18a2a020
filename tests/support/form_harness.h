// The main window started as the program starts it, for the app tests and
// the benchmarks: in a fresh working directory of its own holding
// ./Data/Parametres.ini (port 0) and the files the caller writes, on the fake
// socket and timers, and a disk writer the test runs (RunDisk). At the end
// the window is closed (writing the catalogue inside that directory) and
// the directory removed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/vorelan_clock.h"
#include "app/server/vorelan_server_unit.h"
#include "platform/disk_writer.h"
#include "platform/os/file_system.h"
#include "tests/support/fake_platform.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {

class TFormHarness {
 public:
  // Enters the fresh directory and writes the settings.
  TFormHarness();
  ~TFormHarness();
  TFormHarness(const TFormHarness&) = delete;
  TFormHarness& operator=(const TFormHarness&) = delete;

  // Writes Text as ./Data/<Name> (the catalogue is "Articles.xml").
  void WriteData(const std::string& Name, const std::string& Text) const;
  // Builds the window and runs its start-up, its clock fixed at FixedNow
  // when given. False, with the reason, when start-up refuses.
  bool Start(std::string& Reason, std::optional<TClock::TTimePoint> FixedNow = std::nullopt);
  // Runs what waits for the disk (the log's syncs, a checkpoint's steps and
  // writes) until nothing is left; the replies that waited leave.
  void RunDisk();

  TTempDir Dir{TDirUse::AsCurrent};
  FakeUDPComponent Udp;
  FakeTimerFactory Timers;
  TManualDiskWriter Disk;
  // Where the window reads and writes its files (the system's unless set
  // before Start).
  TFileSystem* Files = &SystemFileSystem();
  // Null until Start.
  std::unique_ptr<TArticles_Form> Form;
};

}  // namespace vorelan::testing
