// The files beside the catalogue that grow with its changes (the journal of
// changes, the history of added barcodes), as the disk writer's thread keeps
// them. Their bytes travel in the write-ahead log's frames, so that they are
// durable when the frame is: once the frame is synced they are written to
// their file, at the offset the frame names, and only synced before the log
// starts again (a checkpoint), which is when the log stops holding them. A
// start writes the frames' bytes again, at the same offsets.
//
// A failed write is tried again before that sync; a failed sync writes the
// file anew: what was synced before, then the bytes held since, into a new
// file that replaces it.
//
// Only the writer's thread uses it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/file_system.h"
#include "store/log_change.h"

namespace vorelan {

class TSideFiles {
 public:
  explicit TSideFiles(TFileSystem& AFileSystem) : fFileSystem(AFileSystem) {}

  // Writes the bytes of frames just made durable. Failures are kept, for
  // Sync to write again.
  void Write(const std::vector<TSideWrite>& AWrites);
  // Makes every write since the last Sync durable. False with Reason (the
  // file named) when one could not be.
  bool Sync(std::string& Reason);

 private:
  struct TSide {
    std::unique_ptr<TFile> File;
    // Bytes of the file known durable: what it held when first opened, or
    // at its last good sync.
    uint64_t Durable = 0;
    bool Opened = false;
    // The writes since then, in order.
    std::vector<TSideWrite> Held;
  };
  bool OpenSide(const std::string& AName, TSide& Side, std::string& Reason);
  bool SyncSide(const std::string& AName, TSide& Side, std::string& Reason);
  // Side's file written anew: its durable bytes, then the held writes.
  bool WriteAnew(const std::string& AName, TSide& Side, std::string& Reason);

  TFileSystem& fFileSystem;
  std::map<std::string, TSide> fSides;
};

}  // namespace vorelan
