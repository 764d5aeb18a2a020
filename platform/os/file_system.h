// The file system as every file the programs read or write reaches it: one
// interface with one implementation per system, so that a test can
// wrap it and fail any call at any point, as a full disk, a failed sync or a
// crash would (the idea of LevelDB's Env). Every call answers whether it
// worked; a failure gives the system's reason, and nothing is ever thrown.
//
// What a caller may rely on:
// - Sync() makes the bytes written to that file so far, and its size,
//   survive a power cut; when it fails, the bytes written since the last
//   Sync() that worked must be taken as lost (the system may have dropped
//   them while saying nothing more): write them again to a new file, never
//   sync the same file again and trust it.
// - Rename() replaces its target in one step: after a crash the name holds
//   the old file or the new one. SyncFolder() makes renames, creations and
//   removals in that folder survive a power cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/open_file.h"

namespace vorelan {

// One open file. Not shared between threads: one owner at a time.
class TFile {
 public:
  virtual ~TFile() = default;

  // The name it was opened by.
  virtual const std::string& Name() const = 0;

  // Adds Bytes at the end of the file, all of them (a short write is
  // carried on). A failure may leave part of them written.
  virtual bool Append(std::string_view Bytes, std::string& Reason) = 0;
  // Writes Bytes at Offset, extending the file when it ends before.
  virtual bool WriteAt(uint64_t Offset, std::string_view Bytes, std::string& Reason) = 0;
  // Adds Length bytes of Source from SourceOffset at the end of this file,
  // inside the kernel where the system can. A Source shorter than asked is a
  // failure ("source plus courte que prévu").
  virtual bool AppendFrom(TFile& Source, uint64_t SourceOffset, uint64_t Length,
                          std::string& Reason) = 0;
  // Reads up to Size bytes from Offset into Buffer; Got is how many (fewer
  // only at the end of the file).
  virtual bool ReadAt(uint64_t Offset, void* Buffer, size_t Size, size_t& Got,
                      std::string& Reason) = 0;
  virtual bool Size(uint64_t& Bytes, std::string& Reason) = 0;
  virtual bool Truncate(uint64_t Bytes, std::string& Reason) = 0;

  // Makes the file's bytes and size durable (fdatasync, FlushFileBuffers).
  virtual bool Sync(std::string& Reason) = 0;
  // Asks the system to start writing that range to the disk, without
  // waiting; a hint that changes nothing else (nothing on a system
  // without one).
  virtual void StartWriteback(uint64_t Offset, uint64_t Length) = 0;
  // Waits until that range is written to the disk, so that a later Sync()
  // has little left to wait for. Does not make it durable (only Sync()
  // does), but a failure it reports is a failure of the file's next Sync()
  // too. True at once on a system without such a wait.
  virtual bool WaitWriteback(uint64_t Offset, uint64_t Length, std::string& Reason) = 0;

  // Which file it is, its size and time of change.
  virtual bool Identity(TFileIdentity& Identity) const = 0;

 protected:
  // AppendFrom through a buffer, by Source.ReadAt and Append: for a system
  // without a copy inside the kernel, or a Source it cannot copy from.
  bool AppendThroughMemory(TFile& Source, uint64_t SourceOffset, uint64_t Length,
                           std::string& Reason);
};

// Whose permissions a temporary takes (POSIX only: on Windows a new file
// takes the access rules its folder hands down).
struct TTemporaryPermissions {
  // The file whose permissions it takes; empty: the temporary's target.
  std::string Like;
  // When that file is absent: those any new file gets (0666 less the umask,
  // as an editor or std::ofstream makes one) instead of 0644.
  bool AsNewFileWhenAbsent = false;
};

class TFileSystem {
 public:
  virtual ~TFileSystem() = default;

  // Opens an existing file for reading.
  virtual std::unique_ptr<TFile> OpenForReading(const std::string& Name, std::string& Reason) = 0;
  // Opens a file for reading and writing, creating it (0644 before the umask)
  // when absent.
  virtual std::unique_ptr<TFile> OpenForWriting(const std::string& Name, std::string& Reason) = 0;
  // Creates a new, empty file beside Target, named Target, "." and six
  // random letters or digits (see IsTemporaryNameFor), with the permissions
  // Permissions says (by default those of Target, 0644 when there is none),
  // for writing and reading. TempName gets its name.
  virtual std::unique_ptr<TFile> CreateTemporary(const std::string& Target, std::string& TempName,
                                                 std::string& Reason,
                                                 const TTemporaryPermissions& Permissions = {}) = 0;
  // Gives From the name To in one step, replacing the file To names. Files
  // open on either name stay usable. TargetBusy, when given, is set when the
  // system refused because something holds To open without allowing it
  // (Windows without its POSIX rename, Wine): close what holds it, and try
  // again.
  virtual bool Rename(const std::string& From, const std::string& To, std::string& Reason,
                      bool* TargetBusy = nullptr) = 0;
  // Makes the names in Folder durable (the folder's fsync; nothing to do
  // where renames are durable with the file, as on Windows).
  virtual bool SyncFolder(const std::string& Folder, std::string& Reason) = 0;
  virtual bool Remove(const std::string& Name, std::string& Reason) = 0;
  // The identity of the file Name leads to; false when there is none.
  virtual bool IdentityOf(const std::string& Name, TFileIdentity& Identity) = 0;
  // Whether something of name Name is there, of any kind: a link, even one
  // that leads nowhere, counts.
  virtual bool NameIsTaken(const std::string& Name) = 0;

  // The names (without folder) of the regular files directly in Folder: no
  // link, even to a regular file, and no folder. False with Reason ("lecture
  // du dossier <Folder> : " and the system's), Names then empty.
  virtual bool ListFolder(const std::string& Folder, std::vector<std::string>& Names,
                          std::string& Reason) = 0;
  // Makes the folder Folder with the permissions of the folder Model (0755
  // when they cannot be read; those of any new folder, 0777 less the umask,
  // when Model is empty); true at once when Folder is a folder already.
  // Windows keeps no permission bits: the folder takes what its parent
  // hands down. False with Reason ("création du dossier <Folder> : " and the
  // system's).
  virtual bool MakeFolderLike(const std::string& Folder, const std::string& Model,
                              std::string& Reason) = 0;
  // Gives the file From a second name To (absent), a hard link: both name the
  // same file. False with Reason ("lien de <From> en <To> : " and the
  // system's), as on a file system without links.
  virtual bool Link(const std::string& From, const std::string& To, std::string& Reason) = 0;
};

// The system's own file system.
TFileSystem& SystemFileSystem();

// The folder that holds AFileName ("." for a bare name).
std::string FolderOf(const std::string& AFileName);

}  // namespace vorelan
