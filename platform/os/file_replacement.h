// Replacing a file whole or not at all, through the file system seam: the
// new bytes go to a temporary file beside the target, which is synced,
// renamed over the target, and then the folder is synced so that the rename
// survives a power cut. A crash at any moment leaves the old file or the new
// one, never a cut one; at worst a temporary stays behind (see
// IsTemporaryNameFor).
#pragma once

#include <memory>
#include <string>

#include "platform/os/file_system.h"

namespace vorelan {

class TFileReplacement {
 public:
  // Files must outlive the replacement.
  explicit TFileReplacement(TFileSystem& Files) : fFiles(Files) {}
  // Abandons a replacement not committed.
  ~TFileReplacement() { Abandon(); }
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // Creates the temporary beside Target (abandoning the replacement under
  // way, if any), with the permissions Permissions says. False with Reason
  // ("création du fichier temporaire : " and the system's).
  bool Begin(const std::string& Target, std::string& Reason,
             const TTemporaryPermissions& Permissions = {});
  // Whether a replacement is under way: from a Begin that worked until it is
  // committed or abandoned.
  bool Active() const { return fFile != nullptr; }
  // The temporary, to append the new content to; only while Active().
  TFile& File() { return *fFile; }
  const std::string& TemporaryName() const { return fTempName; }

  // Syncs the temporary, renames it over the target and syncs the folder.
  // False with Reason, which starts with the step that failed:
  // - "synchronisation du nouveau fichier", "remplacement du fichier": the
  //   target is untouched and the temporary removed, except when
  //   TargetBusy() tells the rename was refused for a target held open: the
  //   temporary is then kept, synced, to commit again once it is let go;
  // - "synchronisation du dossier": the new file is in place, but its name
  //   might not survive a power cut (the old file would then come back):
  //   take it as not saved.
  bool Commit(std::string& Reason);
  // Commit without the two syncs: the rename still leaves the old file or
  // the new one whole under the target's name, but a power cut may take
  // either back. For a file that must never be cut short yet needs no
  // durability, written where the caller must not wait for the disk.
  bool CommitUnsynced(std::string& Reason);
  // Commit, giving back the new file, still open for reading and writing
  // (the catalogue writer copies its unchanged runs into the next one): null
  // with Reason when Commit would have been false.
  std::unique_ptr<TFile> CommitKeepingOpen(std::string& Reason) { return CommitWith(true, Reason); }
  // After a failed commit: the system refused to replace a target held open
  // (Windows without its POSIX rename, Wine). Never on POSIX.
  bool TargetBusy() const { return fTargetBusy; }

  // Closes and removes the temporary; the target stays as it was.
  void Abandon();

 private:
  // The commit's steps, the syncs only when Synced.
  std::unique_ptr<TFile> CommitWith(bool Synced, std::string& Reason);
  // Abandons the replacement; Reason is Step, then Why.
  bool Fail(const std::string& Step, const std::string& Why, std::string& Reason);

  TFileSystem& fFiles;
  std::string fTarget;
  std::string fTempName;
  std::unique_ptr<TFile> fFile;
  // Synced once: a commit again after TargetBusy() does not sync it again.
  bool fSynced = false;
  bool fTargetBusy = false;
};

}  // namespace vorelan
