// The catalogue as it was at a moment: the newest daily backup whose point
// is before the moment (app/catalogue/journal_point.h), then the journal's lines from
// that point up to the moment replayed through the operations that made
// them (app/catalogue/journal_replay.h). The result is written to a file of the
// caller's choice, in the saved layout; the catalogue itself is never
// touched.
//
// A moment before the oldest backup with a point, a backup whose journal
// file is gone or shorter than its point, or a line no operation makes is
// refused with a reason naming what is missing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/article_catalogue.h"
#include "app/catalogue/data_files.h"
#include "app/catalogue/journal_replay.h"
#include "log/lreport_limiter.h"
#include "platform/disk_writer.h"
#include "platform/inert_timer.h"
#include "platform/os/file_system.h"

namespace vorelan {

// Where the backups and the journal are (tests name other folders).
struct THistoryPlaces {
  std::string BackupsDir = CONST_BACKUPS_DIRNAME;
  std::string ChangesDir = CONST_CHANGES_DIRNAME;
};

class TCatalogueRebuild {
 public:
  // The backups, the journal and the rebuild's file are reached through
  // AFiles, which outlives the rebuild.
  explicit TCatalogueRebuild(THistoryPlaces APlaces = {}, TFileSystem& AFiles = SystemFileSystem());
  ~TCatalogueRebuild();
  TCatalogueRebuild(const TCatalogueRebuild&) = delete;
  TCatalogueRebuild& operator=(const TCatalogueRebuild&) = delete;

  // Builds in AFile (replaced) the catalogue as of AMoment ("YYYY-MM-DD
  // HH:MM:SS"; "" for the end of the journal). False with Reason.
  bool Build(const std::string& AMoment, const std::string& AFile, std::string& Reason);
  // Writes what Build made into its file. False with Reason.
  bool Save(std::string& Reason);

  TArticleCatalogue& Catalogue() { return *fCatalogue; }
  const TArticleCatalogue& Catalogue() const { return *fCatalogue; }
  // The backup it started from, and every journal line it read after its
  // point (those after the moment included, marked by Replayed()).
  const std::string& Backup() const { return fBackup; }
  const std::vector<TJournalEntry>& Lines() const { return fLines; }
  size_t Replayed() const { return fReplayed; }
  // False when Build found no backup with a journal point at all (a data
  // folder with no history yet).
  bool HasHistory() const { return fHasHistory; }

 private:
  // The backup to start from and its point. False with Reason.
  bool ChooseBackup(const std::string& AMoment, std::string& Reason);
  // The journal's lines after the backup's point. False with Reason.
  bool ReadLines(std::string& Reason);

  THistoryPlaces fPlaces;
  TFileSystem& fFiles;
  TClock fClock;
  TChangeJournal fJournal{fClock};
  TInertTimerFactory fTimers;
  TManualDiskWriter fWriter;
  TReportLimits fReports;
  std::unique_ptr<TCatalogueOutput> fOutput;
  std::unique_ptr<TArticleCatalogue> fCatalogue;
  std::string fBackup;
  std::string fPointFile;
  uint64_t fPointOffset = 0;
  std::string fPointTaken;
  std::vector<TJournalEntry> fLines;
  size_t fReplayed = 0;
  bool fHasHistory = true;
};

// The moment "YYYY-MM-DD HH:MM:SS" checked; false with Reason.
bool IsMoment(const std::string& AMoment, std::string& Reason);

}  // namespace vorelan
