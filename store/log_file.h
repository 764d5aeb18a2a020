// The write-ahead log's file as the disk writer's thread keeps it: frames
// appended and synced, the log started again after a checkpoint, and what
// happens when the disk fails.
//
// A sync that failed leaves the bytes written since the last good one in
// doubt, whatever a later sync of the same file says: they are kept here,
// and the next append (or restart) writes them again, with what follows,
// into a new file that replaces the log whole. Until one works, nothing is
// acknowledged.
//
// Only the writer's thread uses an open log (the start opens it before the
// thread runs anything).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/os/file_system.h"
#include "store/log_frames.h"

namespace vorelan {

class TLogFile {
 public:
  TLogFile(TFileSystem& AFileSystem, std::string AFileName)
      : fFileSystem(AFileSystem), fFileName(std::move(AFileName)) {}

  const std::string& FileName() const { return fFileName; }

  // The log read at the start, AScan of its bytes: a torn tail is cut away
  // (and the cut synced). False with Reason when the file cannot be written.
  bool Open(const TLogScan& AScan, std::string& Reason);
  // No log yet: a new one, empty, its base ABase.
  bool Create(uint64_t ABase, std::string& Reason);

  // Adds AGroup (whole frames, numbered after the last) and makes them
  // durable: false, with Reason, when that failed; they are then held for
  // the next call, which writes them again in a new file. Frames the base
  // covers already are left out. With no frames, only writes again what a
  // failure left held.
  bool Append(const std::string& AGroup, std::string& Reason);
  // Starts the log again at ABase: the catalogue file holds every change up
  // to ABase, so a new file holding the header and the frames after ABase
  // only replaces this one.
  bool Restart(uint64_t ABase, std::string& Reason);

  // Frames held after a failed sync, not yet written again.
  bool InDoubt() const { return !fHeld.empty() || fBroken; }

 private:
  // A frame's number and where it starts: in the file (up to fTrusted),
  // then in fHeld.
  struct TMark {
    uint64_t Sequence;
    uint64_t Offset;
  };
  // Notes the frames of Bytes, which start at Offset.
  void Mark(const std::string& Bytes, uint64_t Offset);
  // A new file: the header of ABase, the trusted frames from KeepFrom, the
  // held ones; it replaces the log.
  bool Rewrite(uint64_t ABase, uint64_t KeepFrom, std::string& Reason);

  TFileSystem& fFileSystem;
  std::string fFileName;
  std::unique_ptr<TFile> fFile;
  uint64_t fBase = 0;
  // Bytes of the file's frames written and synced; the file's end, the
  // room after them (zeros) included.
  uint64_t fTrusted = 0;
  uint64_t fRoomEnd = 0;
  // Frames whose sync failed (or that came after such a one).
  std::string fHeld;
  // The file's end is in doubt even with nothing held (a write failed
  // before its frames were taken).
  bool fBroken = false;
  std::deque<TMark> fMarks;
};

}  // namespace vorelan
