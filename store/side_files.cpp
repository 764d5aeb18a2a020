// The files beside the catalogue that grow with its changes.
#include "store/side_files.h"

#include "platform/os/file_replacement.h"

namespace vorelan {

bool TSideFiles::OpenSide(const std::string& AName, TSide& Side, std::string& Reason) {
  if (Side.File) return true;
  Side.File = fFileSystem.OpenForWriting(AName, Reason);
  // Its folder gone (a data folder copied without it): made again, as
  // private as the folder that holds it.
  std::string why;
  const std::string folder = FolderOf(AName);
  if (!Side.File && fFileSystem.MakeFolderLike(folder, FolderOf(folder), why)) {
    Side.File = fFileSystem.OpenForWriting(AName, Reason);
  }
  if (!Side.File) return false;
  if (!Side.Opened) {
    uint64_t size = 0;
    if (!Side.File->Size(size, Reason)) {
      Side.File.reset();
      return false;
    }
    // What the file held before any write of this run is taken as durable:
    // the last checkpoint or the start synced it.
    Side.Durable = size;
    Side.Opened = true;
  }
  return true;
}

void TSideFiles::Write(const std::vector<TSideWrite>& AWrites) {
  for (size_t i = 0; i < AWrites.size();) {
    // The writes that follow each other in one file go as one.
    TSideWrite run = AWrites[i];
    for (++i; i < AWrites.size() && AWrites[i].File == run.File &&
              AWrites[i].Offset == run.Offset + run.Bytes.size();
         ++i) {
      run.Bytes += AWrites[i].Bytes;
    }
    TSide& side = fSides[run.File];
    std::string reason;
    // A write that fails now is held like the others: Sync writes it.
    if (OpenSide(run.File, side, reason)) side.File->WriteAt(run.Offset, run.Bytes, reason);
    side.Held.push_back(std::move(run));
  }
}

bool TSideFiles::Sync(std::string& Reason) {
  for (auto& [name, side] : fSides) {
    if (side.Held.empty()) continue;
    if (!SyncSide(name, side, Reason)) {
      Reason = name + " : " + Reason;
      return false;
    }
  }
  return true;
}

bool TSideFiles::SyncSide(const std::string& AName, TSide& Side, std::string& Reason) {
  bool written = OpenSide(AName, Side, Reason);
  // Every held write again: one that failed is done now, the others are
  // written over with the same bytes.
  for (size_t i = 0; written && i < Side.Held.size(); ++i) {
    written = Side.File->WriteAt(Side.Held[i].Offset, Side.Held[i].Bytes, Reason);
  }
  if (written && Side.File->Sync(Reason)) {
    uint64_t size = 0;
    if (Side.File->Size(size, Reason)) Side.Durable = size;
    Side.Held.clear();
    // Closed until written again: a day's journal is not written the next.
    Side.File.reset();
    return true;
  }
  // What the failed sync covered cannot be trusted on the disk: the file is
  // written anew.
  return WriteAnew(AName, Side, Reason);
}

bool TSideFiles::WriteAnew(const std::string& AName, TSide& Side, std::string& Reason) {
  TFileReplacement replacement(fFileSystem);
  if (!replacement.Begin(AName, Reason)) return false;
  TFile& file = replacement.File();
  // The durable bytes come from the file as it stands: they were synced.
  std::unique_ptr<TFile> reopened;
  if (!Side.File && Side.Durable > 0) reopened = fFileSystem.OpenForReading(AName, Reason);
  TFile* from = Side.File ? Side.File.get() : reopened.get();
  bool written =
      Side.Durable == 0 || (from != nullptr && file.AppendFrom(*from, 0, Side.Durable, Reason));
  for (size_t i = 0; written && i < Side.Held.size(); ++i) {
    written = file.WriteAt(Side.Held[i].Offset, Side.Held[i].Bytes, Reason);
  }
  uint64_t size = 0;
  if (!written || !file.Size(size, Reason)) return false;
  reopened.reset();
  if (!replacement.Commit(Reason)) {
    // A system that replaces no file held open: let it go, and again.
    if (!replacement.TargetBusy()) return false;
    Side.File.reset();
    if (!replacement.Commit(Reason)) return false;
  }
  Side.File.reset();
  Side.Durable = size;
  Side.Held.clear();
  return true;
}

}  // namespace vorelan
