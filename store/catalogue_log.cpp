// The write-ahead log of the catalogue, its checkpoints and the release of
// the replies that wait for them.
#include "store/catalogue_log.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "log/ltrace_unit.h"
#include "store/catalogue_file_job.h"
#include "store/log_change.h"
#include "store/log_file.h"
#include "store/log_frames.h"
#include "store/side_files.h"

namespace vorelan {

namespace {

// The new bytes one step of a checkpoint's walk describes (a few
// milliseconds of the loop), and the most the writer may have to write
// before the walk waits for it.
constexpr uint64_t kStepBytes = uint64_t{1} << 20;
constexpr uint64_t kMostQueuedBytes = uint64_t{32} << 20;

// What a work on the writer's thread tells its Done.
struct TWorkResult {
  bool Ok = false;
  std::string Reason;
};

// The whole of a file, through the file system.
bool ReadAll(TFileSystem& AFileSystem, const std::string& AName, std::string& Bytes,
             std::string& Reason) {
  const std::unique_ptr<TFile> file = AFileSystem.OpenForReading(AName, Reason);
  uint64_t size = 0;
  if (!file || !file->Size(size, Reason)) return false;
  Bytes.resize(static_cast<size_t>(size));
  for (size_t done = 0; done < Bytes.size();) {
    size_t got = 0;
    if (!file->ReadAt(done, Bytes.data() + done, Bytes.size() - done, got, Reason)) return false;
    if (got == 0) {
      Bytes.resize(done);
      break;
    }
    done += got;
  }
  return true;
}

}  // namespace

// What the writer's thread keeps between works: the log, the side files, and
// the side writes of frames not yet durable.
struct TWriterSide {
  TWriterSide(TFileSystem& AFileSystem, const std::string& AFileName)
      : Log(AFileSystem, AFileName), Sides(AFileSystem) {}
  TLogFile Log;
  TSideFiles Sides;
  std::vector<TSideWrite> HeldSides;
};

TCatalogueLog::TCatalogueLog(TXMLDBManager& AStore, TDiskWriter& AWriter, TTimerFactory& ATimers,
                             TCatalogueLogSettings ASettings)
    : fStore(AStore),
      fWriter(AWriter),
      fTimers(ATimers),
      fSettings(std::move(ASettings)),
      fFileSystem(AStore.FileSystem()),
      fWriterSide(std::make_shared<TWriterSide>(fFileSystem, fSettings.FileName)) {
  fStepTimer = fTimers.CreateTimer();
  fStepTimer->OnTimer = [this] {
    fStepTimer->SetEnabled(false);
    if (fState == TState::Walking && !WalkStep()) {
      ArmStep(fSliceBytesQueued > kMostQueuedBytes ? 5 : 1);
    }
  };
  fRetryTimer = fTimers.CreateTimer();
  fRetryTimer->OnTimer = [this] {
    fRetryTimer->SetEnabled(false);
    if (!fInFlight && fDurable < fFailedUpTo) SubmitGroup();
    ConsiderCheckpoint();
  };
}

TCatalogueLog::~TCatalogueLog() {
  fStepTimer->SetEnabled(false);
  fRetryTimer->SetEnabled(false);
  // No Done may run once the log is gone.
  fWriter.Drain();
}

// ---- The start -------------------------------------------------------------------

bool TCatalogueLog::Recover(std::string& Reason) {
  const std::string& name = fSettings.FileName;
  TFileIdentity identity;
  std::string why;
  if (!fFileSystem.IdentityOf(name, identity)) {
    // No log: the catalogue file holds every change.
    if (!fWriterSide->Log.Create(0, why)) {
      Reason = "journal d'écriture " + name + " : création impossible : " + why;
      return false;
    }
  } else {
    std::string bytes;
    if (!ReadAll(fFileSystem, name, bytes, why)) {
      Reason = "journal d'écriture " + name + " : lecture impossible : " + why;
      return false;
    }
    if (!Replay(ScanLog(bytes), why)) {
      Reason = "journal d'écriture " + name + " : " + why;
      return false;
    }
  }
  fDurable = fFailedUpTo = fLast;
  TFileIdentity catalogue;
  if (fFileSystem.IdentityOf(fStore.DBFileName(), catalogue)) fCatalogueBytes = catalogue.Size;
  fStore.TrackChanges();
  return true;
}

bool TCatalogueLog::ApplyFrames(const TLogScan& AScan, std::string& Reason) {
  const auto frame = [&](size_t I, const std::string& What) {
    Reason = "enregistrement " + std::to_string(AScan.Frames[I].Sequence) + " à l'octet " +
             std::to_string(AScan.Frames[I].Offset) + " " + What;
    return false;
  };
  std::string why;
  std::vector<TLoggedChange> changes(AScan.Frames.size());
  for (size_t i = 0; i < changes.size(); ++i) {
    if (!DecodeChange(AScan.Frames[i].Payload, changes[i], why)) {
      return frame(i, "illisible : " + why);
    }
  }
  size_t failed = 0;
  if (!fStore.ApplyChanges(changes, why, failed)) {
    return frame(failed, "inapplicable au catalogue : " + why);
  }
  std::vector<TSideWrite> sides;
  for (TLoggedChange& change : changes) {
    sides.insert(sides.end(), std::make_move_iterator(change.SideWrites.begin()),
                 std::make_move_iterator(change.SideWrites.end()));
  }
  fWriterSide->Sides.Write(sides);
  // The journal and the barcode history hold no catalogue hostage: said,
  // and written again by the next checkpoint, which cannot start the log
  // again before they are.
  if (!fWriterSide->Sides.Sync(why)) {
    M->Notice(TMessenger::TStderrPriority::Error,
              "TCatalogueLog.Recover : fichiers annexes impossibles à écrire, repris au prochain "
              "enregistrement : " +
                  why);
  }
  return true;
}

bool TCatalogueLog::Replay(const TLogScan& AScan, std::string& Reason) {
  if (AScan.Outcome == TLogScan::TOutcome::NotALog) {
    Reason = AScan.What;
    return false;
  }
  if (AScan.Outcome == TLogScan::TOutcome::Damaged) {
    Reason = "endommagé à l'octet " + std::to_string(AScan.BadOffset) +
             ", suivi d'enregistrements valides (" + AScan.What +
             ") : des changements acceptés seraient perdus";
    return false;
  }
  std::string why;
  if (!ApplyFrames(AScan, Reason)) return false;
  if (!fWriterSide->Log.Open(AScan, why)) {
    Reason = "écriture impossible : " + why;
    return false;
  }
  // Said at once on stderr, and in the trace once it exists: the start
  // runs before it does.
  if (AScan.Outcome == TLogScan::TOutcome::TornTail) {
    M->Notice(TMessenger::TStderrPriority::Warning,
              "TCatalogueLog.Recover : fin du journal d'écriture incomplète, jamais confirmée, "
              "ignorée : " +
                  fSettings.FileName + " octet " + std::to_string(AScan.BadOffset));
  }
  fReplayed = AScan.Frames.size();
  fLast = AScan.Frames.empty() ? AScan.Base : AScan.Frames.back().Sequence;
  fLogBytes = AScan.GoodEnd - (AScan.Frames.empty() ? AScan.GoodEnd : AScan.Frames.front().Offset);
  if (!AScan.Frames.empty()) fOldestChangeMs = fTimers.NowMs();
  return true;
}

void TCatalogueLog::CheckState() const {
  // The numbering: nothing durable or failed that was not made.
  assert(fDurable <= fLast && fFailedUpTo <= fLast && fGroupUpTo <= fLast);
  // The checkpoint's states and what each holds.
  [[maybe_unused]] const bool walking = fStore.CatalogueFile().Walking();
  // A job and its walk exist from the walk's start to the file's commit.
  [[maybe_unused]] const bool holdsJob = fState == TState::Walking || fState == TState::Committing;
  assert(holdsJob == (fJob != nullptr) && holdsJob == walking);
}

// ---- Changes --------------------------------------------------------------------

void TCatalogueLog::AppendToSideFile(const std::string& AFileName, std::string_view ABytes) {
  auto [it, added] = fSideSizes.try_emplace(AFileName, 0);
  if (added) {
    TFileIdentity identity;
    if (fFileSystem.IdentityOf(AFileName, identity) && identity.Regular) {
      it->second = identity.Size;
    }
  }
  fSides.push_back({AFileName, it->second, std::string(ABytes)});
  it->second += ABytes.size();
}

uint64_t TCatalogueLog::SideFileEnd(const std::string& AFileName) const {
  const auto it = fSideSizes.find(AFileName);
  if (it != fSideSizes.end()) return it->second;
  TFileIdentity identity;
  return fFileSystem.IdentityOf(AFileName, identity) && identity.Regular ? identity.Size : 0;
}

uint64_t TCatalogueLog::EndOfChange() {
  if (!fStore.HasUntakenChange() && fSides.empty()) return fLast;
  TLoggedChange change;
  fStore.TakeChange(change);
  change.SideWrites = std::move(fSides);
  fSides.clear();
  const std::string frame = EncodeFrame(++fLast, EncodeChange(change));
  fGroup += frame;
  fGroupUpTo = fLast;
  fGroupSides.insert(fGroupSides.end(), std::make_move_iterator(change.SideWrites.begin()),
                     std::make_move_iterator(change.SideWrites.end()));
  fLogBytes += frame.size();
  if (fOldestChangeMs < 0) fOldestChangeMs = fTimers.NowMs();
  return fLast;
}

void TCatalogueLog::Flush() {
  assert(!fStore.HasUntakenChange() && fSides.empty());
  if (fInFlight || fGroup.empty()) return;
  SubmitGroup();
}

void TCatalogueLog::SubmitGroup() {
  assert(!fInFlight);
  fInFlight = true;
  // An empty group writes again what a failed sync left in doubt.
  const uint64_t upTo = fGroup.empty() ? fFailedUpTo : fGroupUpTo;
  auto frames = std::make_shared<std::string>(std::move(fGroup));
  auto sides = std::make_shared<std::vector<TSideWrite>>(std::move(fGroupSides));
  fGroup.clear();
  fGroupSides.clear();
  auto result = std::make_shared<TWorkResult>();
  fWriter.Submit(
      TDiskWriter::TPriority::Urgent,
      [writer = fWriterSide, frames, sides, result] {
        writer->HeldSides.insert(writer->HeldSides.end(), sides->begin(), sides->end());
        result->Ok = writer->Log.Append(*frames, result->Reason);
      },
      [this, upTo, result] { GroupEnded(upTo, result->Ok, result->Reason); });
  // The side files get their bytes once the frames holding them are
  // durable, right after the replies are on their way (their own sync waits
  // for the next checkpoint).
  fWriter.Submit(TDiskWriter::TPriority::Urgent,
                 [writer = fWriterSide, result] {
                   if (!result->Ok) return;
                   writer->Sides.Write(writer->HeldSides);
                   writer->HeldSides.clear();
                 },
                 {});
}

void TCatalogueLog::GroupEnded(uint64_t UpTo, bool Ok, const std::string& Reason) {
  fInFlight = false;
  if (Ok) {
    assert(UpTo >= fDurable);
    fDurable = UpTo;
    if (fSyncFailureSaid) {
      fSyncFailureSaid = false;
      M->Mess("TCatalogueLog : journal d'écriture de nouveau synchronisé :", fSettings.FileName);
    }
  } else {
    fFailedUpTo = std::max(fFailedUpTo, UpTo);
    if (!fSyncFailureSaid) {
      fSyncFailureSaid = true;
      M->Error(
          "TCatalogueLog : journal d'écriture impossible à synchroniser, changements refusés :",
          fSettings.FileName, Reason);
    }
    fRetryTimer->SetInterval(static_cast<int>(fSettings.RetryMs));
    fRetryTimer->SetEnabled(true);
  }
  if (OnDurable) OnDurable(UpTo, Ok);
  if (!fGroup.empty()) SubmitGroup();
  ConsiderCheckpoint();
  CheckState();
}

// ---- Checkpoints -------------------------------------------------------------------

uint64_t TCatalogueLog::Bound() const {
  return std::max(fSettings.MinBound,
                  fCatalogueBytes / std::max<uint64_t>(1, fSettings.BoundShare));
}

bool TCatalogueLog::Due() const {
  if (fRequested || fLogBytes >= Bound()) return true;
  return fOldestChangeMs >= 0 && fTimers.NowMs() - fOldestChangeMs >= fSettings.MaxAgeMs;
}

void TCatalogueLog::RequestCheckpoint() {
  fRequested = true;
  ConsiderCheckpoint();
}

void TCatalogueLog::ConsiderCheckpoint() {
  if (fState != TState::Idle || fClosing || !Due()) return;
  const long long now = fTimers.NowMs();
  if (now < fRetryAtMs) {
    fRetryTimer->SetInterval(static_cast<int>(std::max(1LL, fRetryAtMs - now)));
    fRetryTimer->SetEnabled(true);
    return;
  }
  BeginCheckpoint();
  ArmStep(1);
}

void TCatalogueLog::BeginCheckpoint() {
  // The walk starts from a document whose every change is a frame: the log
  // restarts after the last of them once the new file is in place.
  assert(fState == TState::Idle && !fStore.HasUntakenChange());
  fRequested = false;
  fState = TState::Walking;
  fCheckpointBase = fLast;
  fLogBytesAtBegin = fLogBytes;
  fOldestAtBegin = fOldestChangeMs;
  fOldestChangeMs = -1;
  if (OnCheckpointBegin) OnCheckpointBegin();
  TCatalogueFile& file = fStore.CatalogueFile();
  file.BeginWalk(fStore.Document());
  fJob = std::make_shared<TCatalogueFileJob>(fFileSystem, fStore.DBFileName(), file.TakeSource(),
                                             file.SourceIdentity());
  CheckState();
}

void TCatalogueLog::ArmStep(long long AfterMs) {
  fStepTimer->SetEnabled(false);
  fStepTimer->SetInterval(static_cast<int>(AfterMs));
  fStepTimer->SetEnabled(true);
}

bool TCatalogueLog::WalkStep() {
  assert(fState == TState::Walking);
  TCatalogueFile& file = fStore.CatalogueFile();
  if (fSliceBytesQueued > kMostQueuedBytes) return false;
  auto slice = std::make_shared<TFileSlice>();
  const bool ended = file.Walk(kStepBytes, *slice);
  if (file.Abandoned()) {
    file.WalkFailed();
    CheckpointFailed("un changement a emporté la liste en cours d'écriture");
    return true;
  }
  const uint64_t bytes = slice->NewBytes;
  fSliceBytesQueued += bytes;
  fWriter.Submit(
      TDiskWriter::TPriority::Background, [job = fJob, slice] { job->Write(*slice); },
      [this, bytes] { fSliceBytesQueued -= bytes; });
  if (!ended) return false;
  fState = TState::Committing;
  fWriter.Submit(
      TDiskWriter::TPriority::Background,
      [job = fJob, size = file.WalkSize(), before = fSettings.BeforeReplace] {
        job->Commit(size, before);
      },
      [this] { Committed(!fJob->Failed()); });
  return true;
}

void TCatalogueLog::Committed(bool Ok) {
  assert(fState == TState::Committing);
  TCatalogueFile& file = fStore.CatalogueFile();
  if (!Ok) {
    file.WalkFailed();
    const std::string reason = fJob->Reason();
    // The job's end removes its temporary: on the writer's thread.
    fWriter.Submit(TDiskWriter::TPriority::Background,
                   [job = std::move(fJob)]() mutable { job.reset(); }, {});
    CheckpointFailed(reason);
    return;
  }
  if (!fJob->Warning().empty()) M->Warning(fJob->Warning());
  fCatalogueBytes = file.WalkSize();
  file.WalkWritten(fJob->TakeWritten(), fJob->WrittenIdentity());
  fJob.reset();
  fState = TState::Restarting;
  CheckState();
  if (OnCheckpoint) OnCheckpoint();
  auto result = std::make_shared<TWorkResult>();
  fWriter.Submit(
      TDiskWriter::TPriority::Urgent,
      [writer = fWriterSide, base = fCheckpointBase, result] {
        // What the frames dropped hold beside the catalogue must be durable
        // first.
        writer->Sides.Write(writer->HeldSides);
        writer->HeldSides.clear();
        result->Ok =
            writer->Sides.Sync(result->Reason) && writer->Log.Restart(base, result->Reason);
      },
      [this, result] { Restarted(result->Ok, result->Reason); });
}

void TCatalogueLog::Restarted(bool Ok, const std::string& Reason) {
  assert(fState == TState::Restarting);
  if (!Ok) {
    // The new file is in place; the log still holds what it holds, which
    // the next checkpoint drops.
    CheckpointFailed(Reason);
    return;
  }
  fState = TState::Idle;
  CheckState();
  fLastCheckpointOk = true;
  fLogBytes -= std::min(fLogBytes, fLogBytesAtBegin);
  if (fCheckpointFailureSaid) {
    fCheckpointFailureSaid = false;
    M->Mess("TCatalogueLog : catalogue de nouveau enregistré :", fStore.DBFileName());
  }
  ConsiderCheckpoint();
}

void TCatalogueLog::CheckpointFailed(const std::string& Reason) {
  fState = TState::Idle;
  fLastCheckpointOk = false;
  fJob.reset();
  CheckState();
  // The file lacks what it lacked before the walk, at the least.
  if (fOldestAtBegin >= 0 && (fOldestChangeMs < 0 || fOldestAtBegin < fOldestChangeMs)) {
    fOldestChangeMs = fOldestAtBegin;
  }
  fRetryAtMs = fTimers.NowMs() + fSettings.RetryMs;
  fLastCheckpointReason = Reason;
  if (fCheckpointFailureSaid) return;
  fCheckpointFailureSaid = true;
  M->Error("TXMLDBManager.Save : impossible d'enregistrer le catalogue :", fStore.DBFileName(),
           Reason, "; les changements restent dans", fSettings.FileName);
}

// ---- The stop ----------------------------------------------------------------------

bool TCatalogueLog::CheckpointNow(std::string& Reason) {
  // Nothing else runs meanwhile: the timers' steps and a checkpoint begun by
  // a group's end wait, and this walk runs to its end at once.
  const bool closing = fClosing;
  fClosing = true;
  fStepTimer->SetEnabled(false);
  EndOfChange();
  Flush();
  fWriter.Drain();
  // A group whose sync failed gets one more try.
  if (fDurable < fLast && !fInFlight) {
    SubmitGroup();
    fWriter.Drain();
  }
  const auto walkToTheEnd = [&] {
    while (fState == TState::Walking && !WalkStep()) {
      if (fSliceBytesQueued > kMostQueuedBytes) fWriter.Drain();
    }
    fWriter.Drain();
  };
  // The checkpoint under way ends first; then one of everything.
  walkToTheEnd();
  if (fStore.FileDiffers() || fLogBytes > 0) {
    fRetryAtMs = 0;
    BeginCheckpoint();
    walkToTheEnd();
  } else {
    fLastCheckpointOk = true;
  }
  fClosing = closing;
  if (fLastCheckpointOk && !LostChanges()) return true;
  Reason = LostChanges() ? "journal d'écriture non synchronisé" : fLastCheckpointReason;
  return false;
}

bool TCatalogueLog::Close(std::string& Reason) {
  const bool written = CheckpointNow(Reason);
  fClosing = true;
  fStepTimer->SetEnabled(false);
  fRetryTimer->SetEnabled(false);
  return written;
}

}  // namespace vorelan
