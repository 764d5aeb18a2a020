// The journal point of a catalogue file, and its file beside it.
#include "app/catalogue/journal_point.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "log/ltrace_unit.h"
#include "platform/os/local_time.h"
#include "platform/os/whole_files.h"

namespace vorelan {

// Ties each checkpoint of the catalogue to a place in the journal of changes, and turns that place
// into a small text file and back. Attach hooks the log's two checkpoint callbacks: the first
// fills fPending with the journal file, offset and time, and the second writes that saved value
// once the checkpoint is done. The two callbacks share only fPending, so they must run in that
// order. The text writer and the reader must agree on the three keys.
std::string JournalPointFileFor(const std::string& ACatalogueFile) {
  const std::filesystem::path path(ACatalogueFile);
  return (path.parent_path() / (path.stem().string() + ".point")).generic_string();
}

std::string JournalPointText(const TJournalPoint& APoint) {
  return "journal=" + APoint.File + "\r\noffset=" + std::to_string(APoint.Offset) +
         "\r\ntaken=" + APoint.TakenAt + "\r\n";
}

// When the file cannot be loaded, Point keeps its old content; when it loads but is rejected,
// Point may be partly filled, so use it only after a true result.
bool ReadJournalPoint(TFileSystem& AFiles, const std::string& AFileName, TJournalPoint& Point,
                      std::string& Reason) {
  std::vector<std::string> lines;
  if (!LoadTextLines(AFiles, AFileName, lines)) {
    Reason = "point absent : " + AFileName;
    return false;
  }
  bool hasFile = false;
  bool hasOffset = false;
  Point = TJournalPoint{};
  for (const std::string& line : lines) {
    const size_t equal = line.find('=');
    if (equal == std::string::npos) continue;
    const std::string key = line.substr(0, equal);
    const std::string value = line.substr(equal + 1);
    if (key == "journal") {
      Point.File = value;
      // Presence is tracked apart from the value, because an empty name is valid: it means the
      // journal had no file.
      hasFile = true;
    } else if (key == "offset") {
      // Digits only, since std::stoull would otherwise accept "-5" or stop quietly at the letters
      // of "12ab".
      hasOffset = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      if (hasOffset) Point.Offset = std::stoull(value);
    } else if (key == "taken") {
      Point.TakenAt = value;
    }
  }
  // 19 is the length of "YYYY-MM-DD HH:MM:SS"; only the length is checked, not the digits.
  if (!hasFile || !hasOffset || Point.TakenAt.size() != 19) {
    Reason = "point illisible : " + AFileName;
    return false;
  }
  return true;
}

std::string JournalStamp(TClock::TTimePoint At) {
  const std::tm local = LocalTime(std::chrono::system_clock::to_time_t(At));
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string NewestJournalFile(TFileSystem& AFiles, const std::string& ADir) {
  std::string newest;
  std::vector<std::string> names;
  std::string reason;
  // A folder that cannot be read holds no day file.
  if (!AFiles.ListFolder(ADir, names, reason)) return "";
  for (const std::string& name : names) {
    // Names start with year, month, day at fixed width, so text order is date order:
    // "2027-01-04.log" beats "2026-12-31.log".
    if (IsJournalFileName(name)) newest = std::max(newest, name);
  }
  return newest;
}

void TJournalPointKeeper::Attach(TCatalogueLog& ALog, const TChangeJournal& AJournal,
                                 const TClock& AClock, std::string ACatalogueFile,
                                 TFileSystem& AFiles) {
  fLog = &ALog;
  fFiles = &AFiles;
  fJournal = &AJournal;
  fClock = &AClock;
  fPointFile = JournalPointFileFor(ACatalogueFile);
  ALog.OnCheckpointBegin = [this] { CheckpointBegins(); };
  // The callback already installed is kept and runs after the point is written, whereas a previous
  // OnCheckpointBegin is replaced.
  ALog.OnCheckpoint = [this, after = std::move(ALog.OnCheckpoint)] {
    CheckpointDone();
    if (after) after();
  };
}

void TJournalPointKeeper::CheckpointBegins() {
  fPending = TJournalPoint{};
  if (!fJournal->Enabled()) return;
  // The file the last line went to; before any line of this run, the
  // newest on the disk (the start's replay wrote what the log held).
  std::string file = fJournal->CurrentFile();
  if (file.empty()) {
    const std::string newest = NewestJournalFile(*fFiles, fJournal->Dir());
    if (!newest.empty()) file = fJournal->Dir() + "/" + newest;
  }
  if (!file.empty()) {
    fPending.File = std::filesystem::path(file).filename().string();
    // SideFileEnd gets the path with its folder, while the point keeps the bare name.
    fPending.Offset = fLog->SideFileEnd(file);
  }
  fPending.TakenAt = JournalStamp(fClock->Now());
}

void TJournalPointKeeper::CheckpointDone() {
  std::string reason;
  if (!fJournal->Enabled()) {
    if (fFiles->NameIsTaken(fPointFile)) fFiles->Remove(fPointFile, reason);
    return;
  }
  // A failed write is only a warning, and the chained callback still runs.
  if (!ReplaceFileWith(*fFiles, fPointFile, JournalPointText(fPending), reason)) {
    M->Warning("TJournalPointKeeper : point du journal non ecrit :", fPointFile, reason);
  }
}

}  // namespace vorelan
