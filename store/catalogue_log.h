// How every change to the catalogue becomes durable at the cost of the
// change, and how the catalogue file catches up: the one home of the
// write-ahead log, its checkpoints and the release of the replies that wait
// for them.
//
// A change (the store's after-images, and the bytes it adds to the files
// beside the catalogue) becomes one frame of the log as soon as it is made
// (EndOfChange). Frames go to the disk writer's thread in groups: one group
// at a time is appended and synced, and the frames made meanwhile form the
// next group (Flush), so that a burst of changes shares its syncs and an
// idle server syncs a change at once. OnDurable tells which frames are
// durable, or failed, in order: the replies that waited for them may leave.
//
// A checkpoint writes the catalogue file anew, in the saved layout, when the
// log reaches its bound (a share of the catalogue's size), when a change has
// waited in the log for an hour, and at the stop: the document is walked in
// steps on the loop, between requests, and the disk writer writes what each
// step describes; once the new file is in place, the log starts again after
// the last frame taken before the walk began. A crash at any moment leaves a
// file and a log that give every acknowledged change: the frames are
// after-images, and replaying those the file already holds changes nothing.
//
// The loop never waits for the disk here, but in Recover and Close, which
// run when there is nothing else to do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/disk_writer.h"
#include "platform/os/file_system.h"
#include "platform/timer.h"
#include "store/log_frames.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

class TCatalogueFileJob;
struct TWriterSide;

struct TCatalogueLogSettings {
  // The log's file, beside the catalogue.
  std::string FileName;
  // The log is checkpointed once it holds a BoundShare-th of the catalogue
  // file's size, and never less than MinBound: the start then replays
  // little beside the parse of the file, and the file is rewritten once for
  // many changes.
  uint64_t BoundShare = 10;
  uint64_t MinBound = uint64_t{1} << 20;
  // The longest a change waits in the log for a checkpoint.
  long long MaxAgeMs = 60LL * 60 * 1000;
  // After a failed sync or checkpoint, the next attempt.
  long long RetryMs = 10000;
  // Called on the disk writer's thread before a checkpoint replaces the
  // catalogue file (the daily backup); what it answers is a warning.
  std::function<std::string(const std::string& ACatalogueFile)> BeforeReplace;
};

class TCatalogueLog {
 public:
  // None of the arguments is owned; all must outlive the log.
  TCatalogueLog(TXMLDBManager& AStore, TDiskWriter& AWriter, TTimerFactory& ATimers,
                TCatalogueLogSettings ASettings);
  ~TCatalogueLog();
  TCatalogueLog(const TCatalogueLog&) = delete;
  TCatalogueLog& operator=(const TCatalogueLog&) = delete;

  // ---- The start ----
  // Replays the log onto the store and the files beside it, here and now,
  // then opens it for the changes to come (a new, empty one when there is
  // none). A torn last frame (never acknowledged) is cut away, and said
  // once. False with Reason when the log is damaged before its end (naming
  // the file and the offset), does not fit the catalogue, or cannot be
  // written: acknowledged changes would be lost, the start must stop.
  bool Recover(std::string& Reason);
  // The frames the start replayed, and whether it cut a torn tail.
  uint64_t Replayed() const { return fReplayed; }

  // ---- Changes ----
  // Bytes added at the end of a file beside the catalogue, by the change
  // being made.
  void AppendToSideFile(const std::string& AFileName, std::string_view ABytes);
  // Where the next bytes added to AFileName go: its size once every change
  // made so far is written.
  uint64_t SideFileEnd(const std::string& AFileName) const;
  // The change made since the last call becomes the log's next frame (none
  // when nothing changed). Answers the frame a reply must wait for: the
  // last one so far.
  uint64_t EndOfChange();
  // The frames made go to the disk, unless a group is already on its way
  // (they follow it). REQUIRES: every change taken (EndOfChange).
  void Flush();
  // Frames up to UpTo are durable (Ok), or their sync failed (they are
  // kept, and written again with the next group); called on the loop, in
  // order of the frames. May be empty.
  std::function<void(uint64_t UpTo, bool Ok)> OnDurable;
  uint64_t DurableUpTo() const { return fDurable; }
  uint64_t LastFrame() const { return fLast; }

  // ---- Checkpoints ----
  // Looks at the bounds (called after each group and every minute).
  void ConsiderCheckpoint();
  // A checkpoint as soon as none runs (a repair of the whole catalogue: the
  // file shows it soon).
  void RequestCheckpoint();
  bool CheckpointRunning() const { return fState != TState::Idle; }
  // After each checkpoint that put a new file in place. May be empty.
  std::function<void()> OnCheckpoint;
  // When a checkpoint's walk begins: the new file holds every change made
  // so far (the journal's point of that file is read here). May be empty.
  std::function<void()> OnCheckpointBegin;
  // Bytes of frames since the log last started again.
  uint64_t LogBytes() const { return fLogBytes; }
  uint64_t Bound() const;

  // Every change made durable, then a checkpoint, here and now (when the
  // file lacks any change): the catalogue file holds every change and the
  // log none. False with Reason when that could not be done: the changes
  // the log holds stay there, for the next start, unless its own sync failed
  // too (LostChanges()).
  bool CheckpointNow(std::string& Reason);

  // ---- The stop ----
  // CheckpointNow, after which nothing more is written.
  bool Close(std::string& Reason);
  bool LostChanges() const { return fDurable < fLast; }

 private:
  enum class TState { Idle, Walking, Committing, Restarting };

  // The start's replay of a log read whole.
  bool Replay(const TLogScan& AScan, std::string& Reason);
  // The changes of a whole log's frames into the catalogue, and their bytes
  // of the side files into those.
  bool ApplyFrames(const TLogScan& AScan, std::string& Reason);
  // What holds between any two events (asserted): frames made, durable and
  // failed in order, and each checkpoint state with what it holds.
  void CheckState() const;

  void SubmitGroup();
  void GroupEnded(uint64_t UpTo, bool Ok, const std::string& Reason);
  void BeginCheckpoint();
  // One step of the walk; true once the walk has ended (the commit is then
  // submitted).
  bool WalkStep();
  void Committed(bool Ok);
  void Restarted(bool Ok, const std::string& Reason);
  void CheckpointFailed(const std::string& Reason);
  void ArmStep(long long AfterMs);
  bool Due() const;

  TXMLDBManager& fStore;
  TDiskWriter& fWriter;
  TTimerFactory& fTimers;
  TCatalogueLogSettings fSettings;
  TFileSystem& fFileSystem;

  // Touched only by works on the writer's thread (and by Recover, before
  // any work).
  std::shared_ptr<TWriterSide> fWriterSide;

  // The frames made and not yet sent, and their side writes.
  std::string fGroup;
  std::vector<TSideWrite> fGroupSides;
  uint64_t fGroupUpTo = 0;
  // The side writes of the change being made.
  std::vector<TSideWrite> fSides;
  // Where the next write of each side file goes.
  std::unordered_map<std::string, uint64_t> fSideSizes;

  uint64_t fLast = 0;     // the last frame made
  uint64_t fDurable = 0;  // the last frame durable
  uint64_t fFailedUpTo = 0;
  bool fInFlight = false;
  bool fSyncFailureSaid = false;
  uint64_t fReplayed = 0;

  TState fState = TState::Idle;
  bool fRequested = false;
  uint64_t fCheckpointBase = 0;
  std::shared_ptr<TCatalogueFileJob> fJob;
  uint64_t fSliceBytesQueued = 0;
  uint64_t fLogBytes = 0;
  uint64_t fLogBytesAtBegin = 0;
  uint64_t fCatalogueBytes = 0;
  bool fLastCheckpointOk = true;
  std::string fLastCheckpointReason;
  // When the oldest change the catalogue file lacks was made (-1: none).
  long long fOldestChangeMs = -1;
  long long fOldestAtBegin = -1;
  long long fRetryAtMs = 0;
  bool fCheckpointFailureSaid = false;
  bool fClosing = false;
  std::unique_ptr<TTimer> fStepTimer;
  std::unique_ptr<TTimer> fRetryTimer;
};

}  // namespace vorelan
