// Where a catalogue file stands in the journal of changes: the file holds
// every change journaled before a byte of one day's journal file, and none
// after. Each checkpoint writes the point of the file it puts in place
// beside it (./Data/Articles.point), and each daily backup keeps a copy
// (./Data/Backups/Articles-YYYY-MM-DD.point), so that a backup and the
// journal lines after its point give the catalogue of any later moment.
//
// The point file is text, one "key=value" a line:
//
//   journal=2027-01-04.log      the day file (empty: the journal had none)
//   offset=12345                the bytes of it the catalogue file holds
//   taken=2027-01-04 10:00:00   the moment the catalogue file shows
//
// The point is read when a checkpoint's walk begins: the file holds every
// change journaled before it, and may hold some made during the walk too
// (the walk goes on between requests). Replaying those again from the
// point gives the same catalogue: each change writes its values, and a
// barcode already in the list is not added twice.
//
// A catalogue file without a point (written before points were kept, or
// while the journal was off) is one whose point is unknown.
#pragma once

#include <cstdint>
#include <string>

#include "app/catalogue/change_journal.h"
#include "app/catalogue/vorelan_clock.h"
#include "platform/os/file_system.h"
#include "store/catalogue_log.h"

namespace vorelan {

struct TJournalPoint {
  // The day file's name without folder ("YYYY-MM-DD.log"), "" when none.
  std::string File;
  uint64_t Offset = 0;
  // "YYYY-MM-DD HH:MM:SS", local time.
  std::string TakenAt;
};

// "X.point" for the catalogue file (or backup) "X.xml".
std::string JournalPointFileFor(const std::string& ACatalogueFile);
std::string JournalPointText(const TJournalPoint& APoint);
// False with Reason when AFileName is absent or not a point file.
bool ReadJournalPoint(TFileSystem& AFiles, const std::string& AFileName, TJournalPoint& Point,
                      std::string& Reason);
// "YYYY-MM-DD HH:MM:SS" of At in local time, as the journal stamps its lines.
std::string JournalStamp(TClock::TTimePoint At);
// The newest day file of the journal folder ADir ("" when none).
std::string NewestJournalFile(TFileSystem& AFiles, const std::string& ADir);

// Keeps the point of the catalogue file up to date: read when a checkpoint
// begins, written beside the file once that checkpoint has put it in place.
// With the journal off, no point is written and an old one is removed (it
// would name a point the file no longer follows).
class TJournalPointKeeper {
 public:
  // Hooks ALog's checkpoints; every argument outlives the keeper. AFiles
  // is reached on the disk writer's thread.
  void Attach(TCatalogueLog& ALog, const TChangeJournal& AJournal, const TClock& AClock,
              std::string ACatalogueFile, TFileSystem& AFiles = SystemFileSystem());

 private:
  void CheckpointBegins();
  void CheckpointDone();

  TCatalogueLog* fLog = nullptr;
  const TChangeJournal* fJournal = nullptr;
  const TClock* fClock = nullptr;
  TFileSystem* fFiles = &SystemFileSystem();
  std::string fPointFile;
  TJournalPoint fPending;
};

}  // namespace vorelan
