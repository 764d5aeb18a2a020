// Writes a new catalogue file from the slices a walk of the document
// describes (store/lxmldb_writer.h), then puts it in the catalogue's place:
// the work of a checkpoint that waits for the disk, done on the disk
// writer's thread. It touches no document: the slices hold the new bytes,
// and the file written last (the source) the runs copied from it.
//
// The new file is a temporary beside the catalogue until Commit syncs it,
// renames it over the catalogue and syncs the folder; a crash at any moment
// leaves the old file or the new one. Every result of the disk is checked:
// a write, a wait for the disk or a sync that failed fails the job, the old
// file stays, and the temporary goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/file_replacement.h"
#include "platform/os/file_system.h"
#include "store/lxmldb_writer.h"

namespace vorelan {

class TCatalogueFileJob {
 public:
  // Source: the file the slices' runs are copied from (none when they hold
  // none), as ASourceIdentity says it was when the walk began: a source
  // changed since (by anything but this program) fails the job, whose runs
  // may have taken bytes of both.
  TCatalogueFileJob(TFileSystem& AFileSystem, std::string ATarget, std::unique_ptr<TFile> ASource,
                    const TFileIdentity& ASourceIdentity = {});
  // An unfinished job removes its temporary.
  ~TCatalogueFileJob() = default;
  TCatalogueFileJob(const TCatalogueFileJob&) = delete;
  TCatalogueFileJob& operator=(const TCatalogueFileJob&) = delete;

  // Each of these does nothing once the job has failed.
  // Writes the slice after the ones before, and hands the disk what was
  // written so far, waiting for what was handed over a while ago (so that
  // the final sync has little left to wait for).
  void Write(const TFileSlice& ASlice);
  // Checks the file holds Size bytes, syncs it, calls BeforeReplace (the
  // daily backup of the file about to be replaced; what it answers is a
  // warning for the operator, kept in Warning()), renames the file over the
  // target and syncs the folder. True when the new file is in place.
  bool Commit(uint64_t Size, const std::function<std::string(const std::string&)>& BeforeReplace);

  bool Failed() const { return !fReason.empty(); }
  // What failed, for the operator.
  const std::string& Reason() const { return fReason; }
  const std::string& Warning() const { return fWarning; }
  // After a Commit that worked: the new file, still open, and its identity.
  std::unique_ptr<TFile> TakeWritten() { return std::move(fFile); }
  const TFileIdentity& WrittenIdentity() const { return fIdentity; }

 private:
  bool Open();
  void Fail(const std::string& What, const std::string& Why);

  std::string fTarget;
  std::unique_ptr<TFile> fSource;
  TFileIdentity fSourceIdentity;
  TFileReplacement fReplacement;
  std::unique_ptr<TFile> fFile;
  uint64_t fWritten = 0;
  uint64_t fHandedOver = 0;
  uint64_t fWaitedFor = 0;
  std::string fReason;
  std::string fWarning;
  TFileIdentity fIdentity;
};

}  // namespace vorelan
