// The catalogue rebuilt as of a moment from a backup and the journal.
#include "app/server/catalogue_as_of.h"

#include <algorithm>
#include <filesystem>

#include "app/catalogue/journal_point.h"
#include "app/catalogue/larticle_record.h"
#include "app/server/catalogue_backups.h"
#include "platform/os/file_replacement.h"
#include "platform/os/whole_files.h"

namespace vorelan {

namespace {

// Replaces ATarget with a copy of ASource, copied inside the kernel where
// the system can (a backup is the size of the catalogue). False with Reason.
bool ReplaceWithCopy(TFileSystem& Files, const std::string& ASource, const std::string& ATarget,
                     std::string& Reason) {
  const std::unique_ptr<TFile> source = Files.OpenForReading(ASource, Reason);
  uint64_t size = 0;
  if (!source || !source->Size(size, Reason)) return false;
  TFileReplacement replacement(Files);
  return replacement.Begin(ATarget, Reason) &&
         replacement.File().AppendFrom(*source, 0, size, Reason) && replacement.Commit(Reason);
}

// The rebuild shows nothing: its operations' lines and bars go nowhere.
class TSilentOutput final : public TCatalogueOutput {
 public:
  void Report(const std::string&) override {}
  void ShowReports() override {}
  void List(const std::string&) override {}
  int ProgressMax() const override { return fMax; }
  void SetProgressMax(int AMax) override { fMax = AMax; }
  void SetProgress(int) override {}
  void ShowProgress() override {}

 private:
  int fMax = 0;
};

// The lines of AText from its start, each without its end (CR LF, LF or a
// lone CR), numbered from AFirstLine for their place.
void AddLines(const std::string& AText, const std::string& AName, size_t AFirstLine,
              std::vector<TJournalEntry>& Lines, std::vector<std::string>& Unread) {
  size_t number = AFirstLine;
  size_t start = 0;
  while (start < AText.size()) {
    size_t end = AText.find_first_of("\r\n", start);
    if (end == std::string::npos) end = AText.size();
    TJournalEntry entry;
    if (end > start) {
      const std::string place = AName + ":" + std::to_string(number);
      if (ParseJournalLine(std::string_view(AText).substr(start, end - start), entry)) {
        entry.Place = place;
        Lines.push_back(std::move(entry));
      } else {
        Unread.push_back(place);
      }
    }
    ++number;
    start = end;
    if (start < AText.size() && AText[start] == '\r') ++start;
    if (start < AText.size() && AText[start] == '\n') ++start;
  }
}

// The number of lines AText holds before AOffset.
size_t LinesBefore(const std::string& AText, uint64_t AOffset) {
  size_t lines = 0;
  for (uint64_t i = 0; i < AOffset && i < AText.size(); ++i) lines += AText[i] == '\n';
  return lines;
}

}  // namespace

bool IsMoment(const std::string& AMoment, std::string& Reason) {
  TClock::TTimePoint at;
  if (!StampTime(AMoment, at)) {
    Reason = "the moment '" + AMoment + "' is not of the form \"YYYY-MM-DD HH:MM:SS\"";
    return false;
  }
  return true;
}

TCatalogueRebuild::TCatalogueRebuild(THistoryPlaces APlaces, TFileSystem& AFiles)
    : fPlaces(std::move(APlaces)), fFiles(AFiles), fOutput(std::make_unique<TSilentOutput>()) {}

TCatalogueRebuild::~TCatalogueRebuild() = default;

bool TCatalogueRebuild::ChooseBackup(const std::string& AMoment, std::string& Reason) {
  std::vector<std::string> names;
  std::vector<std::string> files;
  std::string unlisted;
  // A folder that cannot be read holds no backup to start from.
  fFiles.ListFolder(fPlaces.BackupsDir, files, unlisted);
  for (const std::string& name : files) {
    if (IsDatedBackupName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> unknown;
  std::string oldest;
  std::string oldestTaken;
  for (const std::string& name : names) {
    const std::string backup = fPlaces.BackupsDir + "/" + name;
    TJournalPoint point;
    std::string why;
    if (!ReadJournalPoint(fFiles, JournalPointFileFor(backup), point, why)) {
      unknown.push_back(name);
      continue;
    }
    if (oldest.empty() || point.TakenAt < oldestTaken) {
      oldest = name;
      oldestTaken = point.TakenAt;
    }
    // The newest backup taken before the moment (at it, too).
    if ((AMoment.empty() || point.TakenAt <= AMoment) && point.TakenAt >= fPointTaken) {
      fBackup = backup;
      fPointFile = point.File;
      fPointOffset = point.Offset;
      fPointTaken = point.TakenAt;
    }
  }
  if (!fBackup.empty()) return true;
  if (oldest.empty()) {
    fHasHistory = false;
    Reason = "no backup in " + fPlaces.BackupsDir + " says where it stands in the journal";
    if (!unknown.empty()) Reason += " (point unknown: " + unknown.front() + ")";
    return false;
  }
  Reason = "the moment " + AMoment + " is before the oldest backup with a journal point, " +
           oldest + " (taken " + oldestTaken + ")";
  return false;
}

bool TCatalogueRebuild::ReadLines(std::string& Reason) {
  std::vector<std::string> days;
  std::vector<std::string> files;
  std::string unlisted;
  // A folder that cannot be read holds no day of the journal.
  fFiles.ListFolder(fPlaces.ChangesDir, files, unlisted);
  for (const std::string& name : files) {
    if (IsJournalFileName(name)) days.push_back(name);
  }
  std::sort(days.begin(), days.end());
  // The backup follows fPointFile up to its offset; a backup taken while
  // the journal had no file follows none of the days from its own on.
  const std::string firstDay =
      fPointFile.empty() ? JournalFileName(fPointTaken.substr(0, 10)) : fPointFile;
  if (!fPointFile.empty() && !std::binary_search(days.begin(), days.end(), fPointFile)) {
    Reason = "the journal " + fPlaces.ChangesDir + "/" + fPointFile + " is missing: the backup " +
             fBackup + " follows it up to byte " + std::to_string(fPointOffset);
    return false;
  }
  std::vector<std::string> unread;
  for (const std::string& day : days) {
    if (day < firstDay) continue;
    std::string text;
    std::string why;
    const std::string path = fPlaces.ChangesDir + "/" + day;
    if (!ReadWholeFile(fFiles, path, text, why)) {
      Reason = "the journal " + path + " cannot be read: " + why;
      return false;
    }
    if (day == fPointFile) {
      if (text.size() < fPointOffset) {
        Reason = "the journal " + path + " is shorter (" + std::to_string(text.size()) +
                 " bytes) than the point of the backup " + fBackup + " (byte " +
                 std::to_string(fPointOffset) + "): lines are missing";
        return false;
      }
      AddLines(text.substr(fPointOffset), day, LinesBefore(text, fPointOffset) + 1, fLines, unread);
    } else {
      AddLines(text, day, 1, fLines, unread);
    }
  }
  if (!unread.empty()) {
    Reason = "the journal line " + unread.front() + " cannot be read";
    return false;
  }
  return true;
}

bool TCatalogueRebuild::Build(const std::string& AMoment, const std::string& AFile,
                              std::string& Reason) {
  if (!AMoment.empty() && !IsMoment(AMoment, Reason)) return false;
  if (!ChooseBackup(AMoment, Reason) || !ReadLines(Reason)) return false;
  std::string why;
  if (!ReplaceWithCopy(fFiles, fBackup, AFile, why)) {
    Reason = "cannot write " + AFile + ": " + why;
    return false;
  }
  std::unique_ptr<TXMLDBManager> store = TXMLDBManager::Create(AFile, why, fFiles);
  if (!store) {
    Reason = "cannot load the backup " + fBackup + ": " + why;
    return false;
  }
  store->PrepareFilter(CONST_ARTICLE_LIST, CONST_ARTICLE_RECORD, CONST_FIELD_CODE);
  // The log of the rebuild is never written: only its file is.
  const auto makeLog = [this, &AFile](TXMLDBManager& AStore) {
    TCatalogueLogSettings settings;
    settings.FileName = AFile + ".wal";
    return std::make_unique<TCatalogueLog>(AStore, fWriter, fTimers, std::move(settings));
  };
  fCatalogue = std::make_unique<TArticleCatalogue>(std::move(store), makeLog, fClock, fJournal,
                                                   *fOutput, fReports);
  TJournalReplayer replayer(*fCatalogue, fClock);
  for (const TJournalEntry& line : fLines) {
    if (!AMoment.empty() && line.Stamp > AMoment) break;
    if (!replayer.Replay(line, Reason)) return false;
    ++fReplayed;
  }
  return true;
}

bool TCatalogueRebuild::Save(std::string& Reason) {
  if (!fCatalogue || !fCatalogue->Store().Save()) {
    Reason = "cannot write the rebuilt catalogue";
    return false;
  }
  return true;
}

}  // namespace vorelan
