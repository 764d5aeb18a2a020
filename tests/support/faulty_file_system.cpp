/*
 * Wraps another file system so that a test can make chosen calls fail, stop everything from a
 * chosen call on, or drop unsynced bytes as a power cut would. Operations pass through Admit,
 * which logs them and decides whether the inner system sees them. A written file has a durability
 * record, the length known to be synced, shared by its open handles and the fWritten map. Sync
 * raises that length, renames and links carry the record to the new name, and PowerCut truncates
 * files back to it. fLock guards this bookkeeping and is not held during inner calls.
 */
#include "tests/support/faulty_file_system.h"

namespace vorelan::testing {

// A file opened through the wrapper: each call is admitted by it first, and
// the file's durability is kept up to date when it is one written to.
class TFaultyFile final : public TFile {
 public:
  TFaultyFile(TFaultyFileSystem& Owner, std::unique_ptr<TFile> Inner,
              std::shared_ptr<TFaultyFileSystem::TDurability> Durability)
      : fOwner(Owner), fInner(std::move(Inner)), fDurability(std::move(Durability)) {}

  const std::string& Name() const override { return fInner->Name(); }

  bool Append(std::string_view Bytes, std::string& Reason) override {
    // A refused call stops at the &&, so it leaves no bytes behind. Admitted bytes lie past the
    // durable length until a Sync succeeds.
    return Admit(TCallKind::Append, Reason) && fInner->Append(Bytes, Reason);
  }
  bool WriteAt(uint64_t Offset, std::string_view Bytes, std::string& Reason) override {
    return Admit(TCallKind::WriteAt, Reason) && fInner->WriteAt(Offset, Bytes, Reason);
  }
  bool AppendFrom(TFile& Source, uint64_t SourceOffset, uint64_t Length,
                  std::string& Reason) override {
    // The whole copy is one logged call under the destination's name; the source's own Admit is
    // not asked, so faults set on ReadAt do not touch it.
    if (!Admit(TCallKind::AppendFrom, Reason)) return false;
    // The inner file copies from the inner source, inside the kernel if it
    // can.
    auto* faulty = dynamic_cast<TFaultyFile*>(&Source);
    TFile& from = faulty != nullptr ? *faulty->fInner : Source;
    return fInner->AppendFrom(from, SourceOffset, Length, Reason);
  }
  bool ReadAt(uint64_t Offset, void* Buffer, size_t Size, size_t& Got,
              std::string& Reason) override {
    // Zeroed first, so a refused read reports no bytes rather than the caller's old value.
    Got = 0;
    return Admit(TCallKind::ReadAt, Reason) && fInner->ReadAt(Offset, Buffer, Size, Got, Reason);
  }
  bool Size(uint64_t& Bytes, std::string& Reason) override {
    return Admit(TCallKind::Size, Reason) && fInner->Size(Bytes, Reason);
  }
  bool Truncate(uint64_t Bytes, std::string& Reason) override {
    if (!Admit(TCallKind::Truncate, Reason) || !fInner->Truncate(Bytes, Reason)) return false;
    if (fDurability != nullptr) fOwner.Truncated(*fDurability, Bytes);
    return true;
  }

  bool Sync(std::string& Reason) override {
    // The size is read first: what is written meanwhile is not counted in.
    uint64_t size = 0;
    std::string ignored;
    // A failure of any of the three steps counts as a failed sync, the size read included, as no
    // durable length is known without it.
    if (!Admit(TCallKind::Sync, Reason) || !fInner->Size(size, ignored) || !fInner->Sync(Reason)) {
      if (fDurability != nullptr) fOwner.SyncFailed(*fDurability);
      return false;
    }
    // With 100 bytes at the size read and 20 more appended before the inner sync ends, 100 is
    // recorded.
    if (fDurability != nullptr) fOwner.Synced(*fDurability, size);
    return true;
  }

  void StartWriteback(uint64_t Offset, uint64_t Length) override {
    std::string ignored;
    // There is no result to return, so an injected failure shows only in the log and in the
    // write-back not being started.
    if (Admit(TCallKind::StartWriteback, ignored)) fInner->StartWriteback(Offset, Length);
  }
  // A failed wait is a write-back error as a failed sync is: the system
  // reported it here, and the next Sync() will not.
  bool WaitWriteback(uint64_t Offset, uint64_t Length, std::string& Reason) override {
    if (!Admit(TCallKind::WaitWriteback, Reason) ||
        !fInner->WaitWriteback(Offset, Length, Reason)) {
      if (fDurability != nullptr) fOwner.SyncFailed(*fDurability);
      return false;
    }
    // A successful wait leaves the durable length as it was; only Sync raises it.
    return true;
  }

  bool Identity(TFileIdentity& Identity) const override {
    std::string ignored;
    return Admit(TCallKind::Identity, ignored) && fInner->Identity(Identity);
  }

 private:
  bool Admit(TCallKind Kind, std::string& Reason) const {
    return fOwner.Admit(Kind, fInner->Name(), Reason);
  }

  TFaultyFileSystem& fOwner;
  std::unique_ptr<TFile> fInner;
  // Null for a file opened for reading.
  std::shared_ptr<TFaultyFileSystem::TDurability> fDurability;
};

std::string_view KindName(TCallKind Kind) {
  switch (Kind) {
    case TCallKind::OpenForReading: return "OpenForReading";
    case TCallKind::OpenForWriting: return "OpenForWriting";
    case TCallKind::CreateTemporary: return "CreateTemporary";
    case TCallKind::Rename: return "Rename";
    case TCallKind::SyncFolder: return "SyncFolder";
    case TCallKind::Remove: return "Remove";
    case TCallKind::IdentityOf: return "IdentityOf";
    case TCallKind::NameIsTaken: return "NameIsTaken";
    case TCallKind::ListFolder: return "ListFolder";
    case TCallKind::MakeFolderLike: return "MakeFolderLike";
    case TCallKind::Link: return "Link";
    case TCallKind::Append: return "Append";
    case TCallKind::WriteAt: return "WriteAt";
    case TCallKind::AppendFrom: return "AppendFrom";
    case TCallKind::ReadAt: return "ReadAt";
    case TCallKind::Size: return "Size";
    case TCallKind::Truncate: return "Truncate";
    case TCallKind::Sync: return "Sync";
    case TCallKind::StartWriteback: return "StartWriteback";
    case TCallKind::WaitWriteback: return "WaitWriteback";
    case TCallKind::Identity: return "Identity";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new kind is not named above.
  return "?";
}

TCallFilter OfKind(TCallKind Kind) {
  return [Kind](const TCall& Call) { return Call.Kind == Kind; };
}

// What Call.Name holds depends on the kind: the target for CreateTemporary, the old name for
// Rename and Link, the folder for SyncFolder and ListFolder. A suffix meant for a temporary file
// therefore does not match its creation unless the target ends the same way.
TCallFilter OnNamesEndingWith(std::string Suffix) {
  return [Suffix = std::move(Suffix)](const TCall& Call) { return Call.Name.ends_with(Suffix); };
}

std::unique_ptr<TFile> TFaultyFileSystem::OpenForReading(const std::string& Name,
                                                         std::string& Reason) {
  if (!Admit(TCallKind::OpenForReading, Name, Reason)) return nullptr;
  std::unique_ptr<TFile> inner = fInner.OpenForReading(Name, Reason);
  if (inner == nullptr) return nullptr;
  return std::make_unique<TFaultyFile>(*this, std::move(inner), nullptr);
}

std::unique_ptr<TFile> TFaultyFileSystem::OpenForWriting(const std::string& Name,
                                                         std::string& Reason) {
  if (!Admit(TCallKind::OpenForWriting, Name, Reason)) return nullptr;
  std::unique_ptr<TFile> inner = fInner.OpenForWriting(Name, Reason);
  if (inner == nullptr) return nullptr;
  // What it holds when first opened through the wrapper is taken as durable.
  uint64_t size = 0;
  std::string ignored;
  // Asked of the inner file directly, so this size read is neither logged nor counted by a fault.
  inner->Size(size, ignored);
  // The size counts only if the name has no record yet; opening a file again does not make its
  // unsynced bytes durable.
  return std::make_unique<TFaultyFile>(*this, std::move(inner), DurabilityOf(Name, size));
}

std::unique_ptr<TFile> TFaultyFileSystem::CreateTemporary(
    const std::string& Target, std::string& TempName, std::string& Reason,
    const TTemporaryPermissions& Permissions) {
  if (!Admit(TCallKind::CreateTemporary, Target, Reason)) return nullptr;
  std::unique_ptr<TFile> inner = fInner.CreateTemporary(Target, TempName, Reason, Permissions);
  if (inner == nullptr) return nullptr;
  // Nothing in a new file is durable before its first Sync. The record is filed under the
  // temporary name, where a later Rename looks for it.
  return std::make_unique<TFaultyFile>(*this, std::move(inner), DurabilityOf(TempName, 0));
}

bool TFaultyFileSystem::Rename(const std::string& From, const std::string& To, std::string& Reason,
                               bool* TargetBusy) {
  if (TargetBusy != nullptr) *TargetBusy = false;
  TFailure how = TFailure::Plain;
  if (!Admit(TCallKind::Rename, From, Reason, &how)) {
    // Only a fault set with TFailure::TargetBusy reports a busy target; a crash leaves how at
    // Plain.
    if (TargetBusy != nullptr) *TargetBusy = how == TFailure::TargetBusy;
    return false;
  }
  if (!fInner.Rename(From, To, Reason, TargetBusy)) return false;
  std::lock_guard lock(fLock);
  // The file To named is gone; the one From named carries its durability.
  const auto moved = fWritten.find(From);
  // The pointer is taken out before both entries are erased, so renaming a file to its own name
  // keeps its record. A handle still open on the file shares that record, and its later Sync
  // counts for the new name.
  std::shared_ptr<TDurability> durability = moved != fWritten.end() ? moved->second : nullptr;
  if (moved != fWritten.end()) fWritten.erase(moved);
  fWritten.erase(To);
  if (durability != nullptr) fWritten[To] = std::move(durability);
  return true;
}

bool TFaultyFileSystem::SyncFolder(const std::string& Folder, std::string& Reason) {
  return Admit(TCallKind::SyncFolder, Folder, Reason) && fInner.SyncFolder(Folder, Reason);
}

bool TFaultyFileSystem::Remove(const std::string& Name, std::string& Reason) {
  if (!Admit(TCallKind::Remove, Name, Reason) || !fInner.Remove(Name, Reason)) return false;
  std::lock_guard lock(fLock);
  // Only the map lets go of the record; an open handle keeps its own pointer, and a new file under
  // this name starts with a fresh one.
  fWritten.erase(Name);
  return true;
}

bool TFaultyFileSystem::IdentityOf(const std::string& Name, TFileIdentity& Identity) {
  std::string ignored;
  return Admit(TCallKind::IdentityOf, Name, ignored) && fInner.IdentityOf(Name, Identity);
}

bool TFaultyFileSystem::NameIsTaken(const std::string& Name) {
  std::string ignored;
  return Admit(TCallKind::NameIsTaken, Name, ignored) && fInner.NameIsTaken(Name);
}

bool TFaultyFileSystem::ListFolder(const std::string& Folder, std::vector<std::string>& Names,
                                   std::string& Reason) {
  Names.clear();
  return Admit(TCallKind::ListFolder, Folder, Reason) && fInner.ListFolder(Folder, Names, Reason);
}

bool TFaultyFileSystem::MakeFolderLike(const std::string& Folder, const std::string& Model,
                                       std::string& Reason) {
  return Admit(TCallKind::MakeFolderLike, Folder, Reason) &&
         fInner.MakeFolderLike(Folder, Model, Reason);
}

bool TFaultyFileSystem::Link(const std::string& From, const std::string& To, std::string& Reason) {
  if (!Admit(TCallKind::Link, From, Reason) || !fInner.Link(From, To, Reason)) return false;
  std::lock_guard lock(fLock);
  const auto linked = fWritten.find(From);
  // Both names lead to the same bytes, so they share one record: a Sync through either counts for
  // both.
  if (linked != fWritten.end()) fWritten[To] = linked->second;
  return true;
}

std::vector<TCall> TFaultyFileSystem::Log() const {
  std::lock_guard lock(fLock);
  return fLog;
}

size_t TFaultyFileSystem::Calls() const {
  std::lock_guard lock(fLock);
  return fLog.size();
}

// N is how many matching calls pass first: 0 fails the next one, 2 lets two through and fails the
// third. A fault fires once, and an empty filter matches every call.
void TFaultyFileSystem::FailCall(size_t N, TCallFilter Filter, TFailure How) {
  std::lock_guard lock(fLock);
  fFaults.push_back({N, std::move(Filter), How});
}

void TFaultyFileSystem::CrashAt(size_t N, TCallFilter Filter) {
  std::lock_guard lock(fLock);
  // One crash point is pending at a time: a second CrashAt replaces the first, whereas faults add
  // up.
  fCrash = TFault{N, std::move(Filter), TFailure::Plain};
}

bool TFaultyFileSystem::Crashed() const {
  std::lock_guard lock(fLock);
  return fCrashed;
}

bool TFaultyFileSystem::PowerCut(std::string& Reason) {
  std::map<std::string, std::shared_ptr<TDurability>> written;
  {
    std::lock_guard lock(fLock);
    // Set before any file is cut, so calls made through the wrapper from here on are refused. A
    // crash point still pending has no more use.
    fCrashed = true;
    fCrash.reset();
    // Copied so that the inner calls below run without fLock; the records themselves stay shared.
    written = fWritten;
  }
  bool cut = true;
  for (const auto& [name, durability] : written) {
    TFileIdentity identity;
    // A file that is gone, or no longer than its durable length, needs no cut. One synced at 300
    // bytes and now 450 long goes back to 300.
    if (!fInner.IdentityOf(name, identity) || identity.Size <= durability->Size) continue;
    std::string why;
    // Opened through fInner, as the wrapper refuses every call once crashed.
    std::unique_ptr<TFile> file = fInner.OpenForWriting(name, why);
    if (file == nullptr || !file->Truncate(durability->Size, why)) {
      Reason = why;
      // The other files are still cut; Reason keeps the last failure.
      cut = false;
    }
  }
  return cut;
}

bool TFaultyFileSystem::Admit(TCallKind Kind, const std::string& Name, std::string& Reason,
                              TFailure* How) {
  std::lock_guard lock(fLock);
  // After a crash each call starts as failed, yet it is still logged and still counts down the
  // faults.
  TCall call{Kind, Name, fCrashed};
  const auto counts = [&call](const TFault& Fault) { return !Fault.Filter || Fault.Filter(call); };
  if (!call.Failed && fCrash && counts(*fCrash)) {
    if (fCrash->Left == 0) {
      // The call that reaches the crash point fails itself, not just those after it.
      fCrashed = call.Failed = true;
      fCrash.reset();
    } else {
      --fCrash->Left;
    }
  }
  // Each fault counts down the calls it lets through; those that reach this
  // one are spent on it.
  TFailure how = TFailure::Plain;
  bool faulted = false;
  for (auto fault = fFaults.begin(); fault != fFaults.end();) {
    if (!counts(*fault)) {
      ++fault;
    } else if (fault->Left > 0) {
      --fault->Left;
      ++fault;
    } else {
      // When several faults reach the same call, the first one set decides how it fails and all
      // are spent. Two set with N = 0 fail one call; to fail two in a row, use 0 and 1, as the
      // first call brings the second fault down to 0.
      if (!faulted) how = fault->How;
      faulted = true;
      fault = fFaults.erase(fault);
    }
  }
  // A crash takes precedence: the faults are spent, but How is left untouched.
  if (faulted && !call.Failed) {
    call.Failed = true;
    if (How != nullptr) *How = how;
  }
  // Logged once the verdict is known, so Failed tells of crashes and injected faults; a call
  // admitted here that the inner system then fails is logged as not failed.
  fLog.push_back(call);
  if (!call.Failed) return true;
  Reason = "panne simulée : " + std::string(KindName(Kind)) + " de " + Name;
  return false;
}

std::shared_ptr<TFaultyFileSystem::TDurability> TFaultyFileSystem::DurabilityOf(
    const std::string& Name, uint64_t Size) {
  std::lock_guard lock(fLock);
  // The lookup inserts a null pointer for a new name, and the reference lets the next line fill it
  // in place.
  std::shared_ptr<TDurability>& durability = fWritten[Name];
  if (durability == nullptr) durability = std::make_shared<TDurability>(TDurability{Size, false});
  return durability;
}

void TFaultyFileSystem::SyncFailed(TDurability& File) {
  std::lock_guard lock(fLock);
  // A sync the crash stopped lost nothing yet: it never reached the system.
  if (!fCrashed) File.Lost = true;
}

void TFaultyFileSystem::Synced(TDurability& File, uint64_t Size) {
  std::lock_guard lock(fLock);
  // Once bytes are lost, a later success does not bring them back: with 200 durable and a failed
  // sync at 300, a Sync at 350 still leaves 200.
  if (!File.Lost) File.Size = Size;
}

void TFaultyFileSystem::Truncated(TDurability& File, uint64_t Size) {
  std::lock_guard lock(fLock);
  // Cut within what is durable, the file holds nothing lost any more.
  if (Size <= File.Size) {
    // A cut counts as durable at once, without a Sync. With 200 durable and Lost set, truncating
    // to 150 records 150 and clears Lost; truncating to 250 changes neither.
    File.Size = Size;
    File.Lost = false;
  }
}

}  // namespace vorelan::testing
