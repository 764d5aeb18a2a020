// The write-ahead log's file on the disk writer's thread.
#include "store/log_file.h"

#include <algorithm>
#include <cassert>

#include "platform/os/file_replacement.h"

namespace vorelan {

namespace {

// The room a log is given ahead of its frames, zeros synced once: a frame
// then only overwrites bytes already there, and its sync waits for its own
// bytes alone, not for the file system's record of a new size (which would
// make it wait for every other file's pending writes as well).
constexpr uint64_t kRoom = uint64_t{1} << 20;

}  // namespace

bool TLogFile::Open(const TLogScan& AScan, std::string& Reason) {
  fFile = fFileSystem.OpenForWriting(fFileName, Reason);
  if (!fFile) return false;
  uint64_t size = 0;
  if (!fFile->Size(size, Reason)) return false;
  // What follows the good frames of a torn log was never acknowledged: a
  // start cuts it. The room after a whole log's frames stays.
  if (AScan.Outcome != TLogScan::TOutcome::Whole && size != AScan.GoodEnd) {
    if (!fFile->Truncate(AScan.GoodEnd, Reason) || !fFile->Sync(Reason)) return false;
    size = AScan.GoodEnd;
  }
  fBase = AScan.Base;
  fTrusted = AScan.GoodEnd;
  fRoomEnd = size;
  fMarks.clear();
  for (const TFrameView& frame : AScan.Frames) fMarks.push_back({frame.Sequence, frame.Offset});
  return true;
}

bool TLogFile::Create(uint64_t ABase, std::string& Reason) {
  fFile.reset();
  fTrusted = 0;
  fRoomEnd = 0;
  fMarks.clear();
  fHeld.clear();
  // A log that holds no frame: written whole and put in place in one step.
  return Rewrite(ABase, 0, Reason);
}

void TLogFile::Mark(const std::string& Bytes, uint64_t Offset) {
  for (uint64_t at = 0; at < Bytes.size();) {
    TFrameView frame;
    const bool whole = ReadFrameAt(Bytes, at, frame);
    assert(whole);
    if (!whole) return;
    fMarks.push_back({frame.Sequence, Offset + at});
    at += frame.Length;
  }
}

bool TLogFile::Append(const std::string& AGroup, std::string& Reason) {
  // Frames the log's base already covers (made before a checkpoint's walk
  // began, and sent after it restarted the log) are in the catalogue file.
  std::string kept;
  const std::string* frames = &AGroup;
  TFrameView first;
  if (!AGroup.empty() && ReadFrameAt(AGroup, 0, first) && first.Sequence <= fBase) {
    uint64_t at = 0;
    TFrameView frame;
    while (at < AGroup.size() && ReadFrameAt(AGroup, at, frame) && frame.Sequence <= fBase) {
      at += frame.Length;
    }
    kept = AGroup.substr(static_cast<size_t>(at));
    frames = &kept;
  }
  const std::string& AFrames = *frames;
  if (InDoubt()) {
    Mark(AFrames, fTrusted + fHeld.size());
    fHeld += AFrames;
    return Rewrite(fBase, fFile ? EncodeLogHeader(fBase).size() : 0, Reason);
  }
  if (AFrames.empty()) return true;
  Mark(AFrames, fTrusted);
  // Room made when the frames would pass its end, synced with them; where
  // none can be had (a disk nearly full, a size limit) the frames go
  // without it.
  const uint64_t end = fTrusted + AFrames.size();
  std::string noRoom;
  const bool room = end <= fRoomEnd ||
                    fFile->WriteAt(fRoomEnd, std::string(end + kRoom - fRoomEnd, '\0'), noRoom);
  if (fFile->WriteAt(fTrusted, AFrames, Reason) && fFile->Sync(Reason)) {
    fTrusted = end;
    uint64_t size = end;
    fRoomEnd = room ? std::max(fRoomEnd, end + kRoom) : fFile->Size(size, noRoom) ? size : end;
    return true;
  }
  // Whatever reached the file after fTrusted is not to be trusted: the
  // frames are written again, in a new file.
  fHeld = AFrames;
  return false;
}

bool TLogFile::Restart(uint64_t ABase, std::string& Reason) {
  uint64_t keepFrom = fTrusted + fHeld.size();
  for (const TMark& mark : fMarks) {
    if (mark.Sequence > ABase) {
      keepFrom = mark.Offset;
      break;
    }
  }
  return Rewrite(ABase, keepFrom, Reason);
}

bool TLogFile::Rewrite(uint64_t ABase, uint64_t KeepFrom, std::string& Reason) {
  // The frames kept: the trusted ones from KeepFrom, then the held ones
  // (those from KeepFrom when it falls among them).
  const uint64_t fromFile = KeepFrom < fTrusted ? fTrusted - KeepFrom : 0;
  const size_t heldFrom = KeepFrom > fTrusted ? static_cast<size_t>(KeepFrom - fTrusted) : 0;
  const std::string header = EncodeLogHeader(ABase);
  TFileReplacement replacement(fFileSystem);
  if (!replacement.Begin(fFileName, Reason)) return false;
  TFile& file = replacement.File();
  if (!file.Append(header, Reason) ||
      (fromFile > 0 && !file.AppendFrom(*fFile, KeepFrom, fromFile, Reason)) ||
      (heldFrom < fHeld.size() && !file.Append(std::string_view(fHeld).substr(heldFrom), Reason))) {
    return false;
  }
  // A replacement whose folder could not be synced counts as failed too:
  // the old log may come back after a power cut, so nothing changes here
  // and the next append writes the new one again.
  std::unique_ptr<TFile> written = replacement.CommitKeepingOpen(Reason);
  if (!written && replacement.TargetBusy()) {
    // A system that replaces no file held open: the old log, copied by now,
    // is let go first (and opened again if the replacement still fails).
    fFile.reset();
    written = replacement.CommitKeepingOpen(Reason);
    if (!written) {
      std::string why;
      fFile = fFileSystem.OpenForWriting(fFileName, why);
    }
  }
  if (!written) return false;
  // The frames' places in the new file.
  std::deque<TMark> marks;
  for (const TMark& mark : fMarks) {
    if (mark.Offset < KeepFrom) continue;
    marks.push_back({mark.Sequence, header.size() + (mark.Offset - KeepFrom)});
  }
  fMarks.swap(marks);
  fFile = std::move(written);
  fBase = ABase;
  fTrusted = header.size() + fromFile + (fHeld.size() > heldFrom ? fHeld.size() - heldFrom : 0);
  fRoomEnd = fTrusted;
  fHeld.clear();
  fBroken = false;
  return true;
}

}  // namespace vorelan
