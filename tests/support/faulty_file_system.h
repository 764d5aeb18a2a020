// A file system that fails when a test tells it to, wrapped around another
// (the system's by default): every call on it and on the files it opened is
// counted, logged and can be made to fail, so that a test can run a scenario
// once to learn its calls, then replay it failing each one in turn, or stop
// it at any call as a crash would, or cut the power.
//
// What a power cut leaves is modelled simply, by sizes only: each file
// written through the wrapper has a durable size, the size it had when it
// was opened or created, then at its last good Sync(). PowerCut() cuts every
// such file back to its durable size; nothing else is undone (bytes
// rewritten inside the durable size, renames, creations and removals are
// taken as durable at once).
//
// A failed Sync() or WaitWriteback() models what Linux does after a
// write-back error: the bytes written since the last good Sync() are lost on
// the disk, and the file's later syncs report success without making
// anything more durable (its durable size stays where it was), until it is
// cut back to its durable size or less. A program that acknowledged what it wrote after a failed
// sync then loses it at the power cut, as it would for real.
//
// Thread-safe: the program's loop and its disk writer may both use it. The
// files it opens must not outlive it; a filter runs under its lock and must
// not call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file_system.h"

namespace vorelan::testing {

// Every call of the seam, on the file system and on a file.
enum class TCallKind {
  OpenForReading,
  OpenForWriting,
  CreateTemporary,
  Rename,
  SyncFolder,
  Remove,
  IdentityOf,
  NameIsTaken,
  ListFolder,
  MakeFolderLike,
  Link,
  Append,
  WriteAt,
  AppendFrom,
  ReadAt,
  Size,
  Truncate,
  Sync,
  StartWriteback,
  WaitWriteback,
  Identity,
};

// "Sync", "Rename"...: the call's name in the seam.
std::string_view KindName(TCallKind Kind);

// One call made: its kind and the name it was about (the file's own name
// for a call on a file, the target of CreateTemporary, From for a Rename or
// a Link, the folder of ListFolder and MakeFolderLike).
struct TCall {
  TCallKind Kind;
  std::string Name;
  bool Failed = false;
};

// Which calls a fault counts; an empty filter counts them all.
using TCallFilter = std::function<bool(const TCall&)>;
TCallFilter OfKind(TCallKind Kind);
TCallFilter OnNamesEndingWith(std::string Suffix);

// How a call made to fail fails: as every call can, or, for a Rename, as the
// system refusing to replace a target held open (TargetBusy set).
enum class TFailure { Plain, TargetBusy };

class TFaultyFile;

class TFaultyFileSystem : public TFileSystem {
 public:
  explicit TFaultyFileSystem(TFileSystem& Inner = SystemFileSystem()) : fInner(Inner) {}

  std::unique_ptr<TFile> OpenForReading(const std::string& Name, std::string& Reason) override;
  std::unique_ptr<TFile> OpenForWriting(const std::string& Name, std::string& Reason) override;
  std::unique_ptr<TFile> CreateTemporary(const std::string& Target, std::string& TempName,
                                         std::string& Reason,
                                         const TTemporaryPermissions& Permissions = {}) override;
  bool Rename(const std::string& From, const std::string& To, std::string& Reason,
              bool* TargetBusy = nullptr) override;
  bool SyncFolder(const std::string& Folder, std::string& Reason) override;
  bool Remove(const std::string& Name, std::string& Reason) override;
  bool IdentityOf(const std::string& Name, TFileIdentity& Identity) override;
  // A name made to fail is taken as free, as a failed IdentityOf finds none.
  bool NameIsTaken(const std::string& Name) override;
  bool ListFolder(const std::string& Folder, std::vector<std::string>& Names,
                  std::string& Reason) override;
  bool MakeFolderLike(const std::string& Folder, const std::string& Model,
                      std::string& Reason) override;
  // From and To both take From's durability: they are one file.
  bool Link(const std::string& From, const std::string& To, std::string& Reason) override;

  // The calls made so far, in order, the failed ones too.
  std::vector<TCall> Log() const;
  size_t Calls() const;

  // The call N calls from now (0: the next one), counting only those Filter
  // lets through, fails once: it answers false (Reason "panne simulée : "
  // and the call) and nothing of it reaches the disk. Several may wait.
  void FailCall(size_t N, TCallFilter Filter = {}, TFailure How = TFailure::Plain);
  // The call N calls from now, counted the same way, and every call after
  // it, of any kind, fail and reach nothing: the program stopped there.
  void CrashAt(size_t N, TCallFilter Filter = {});
  bool Crashed() const;

  // The power goes: every file written through the wrapper is cut back to
  // its durable size (see above), and every later call fails as after a
  // crash. False with Reason when a file could not be cut.
  bool PowerCut(std::string& Reason);

 private:
  friend class TFaultyFile;

  // What survives a power cut of one file written through the wrapper.
  struct TDurability {
    uint64_t Size = 0;
    // A sync failed: later ones report success and make nothing durable.
    bool Lost = false;
  };
  struct TFault {
    size_t Left;
    TCallFilter Filter;
    TFailure How;
  };

  // Counts and logs a call; false with Reason when it is to fail, How then
  // telling how.
  bool Admit(TCallKind Kind, const std::string& Name, std::string& Reason, TFailure* How = nullptr);
  // The durability of the file now named Name, made with Size when none is
  // kept yet.
  std::shared_ptr<TDurability> DurabilityOf(const std::string& Name, uint64_t Size);
  void SyncFailed(TDurability& File);
  void Synced(TDurability& File, uint64_t Size);
  void Truncated(TDurability& File, uint64_t Size);

  TFileSystem& fInner;
  mutable std::mutex fLock;
  std::vector<TCall> fLog;
  std::vector<TFault> fFaults;
  std::optional<TFault> fCrash;
  bool fCrashed = false;
  // The files written through the wrapper, by the name they have now.
  std::map<std::string, std::shared_ptr<TDurability>> fWritten;
};

}  // namespace vorelan::testing
