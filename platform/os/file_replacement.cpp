// Replacing a file through the seam: the same steps on every system, each
// one's result checked; what differs by system is the seam's.
#include "platform/os/file_replacement.h"

namespace vorelan {

bool TFileReplacement::Begin(const std::string& Target, std::string& Reason,
                             const TTemporaryPermissions& Permissions) {
  Abandon();
  std::string why;
  std::string tempName;
  std::unique_ptr<TFile> file = fFiles.CreateTemporary(Target, tempName, why, Permissions);
  if (file == nullptr) {
    Reason = "création du fichier temporaire : " + why;
    return false;
  }
  fTarget = Target;
  fTempName = tempName;
  fFile = std::move(file);
  return true;
}

bool TFileReplacement::Commit(std::string& Reason) { return CommitWith(true, Reason) != nullptr; }

bool TFileReplacement::CommitUnsynced(std::string& Reason) {
  return CommitWith(false, Reason) != nullptr;
}

std::unique_ptr<TFile> TFileReplacement::CommitWith(bool Synced, std::string& Reason) {
  fTargetBusy = false;
  if (fFile == nullptr) {
    Reason = "aucun remplacement en cours";
    return nullptr;
  }
  std::string why;
  if (Synced && !fSynced && !fFile->Sync(why)) {
    Fail("synchronisation du nouveau fichier", why, Reason);
    return nullptr;
  }
  fSynced = fSynced || Synced;
  if (!fFiles.Rename(fTempName, fTarget, why, &fTargetBusy)) {
    if (fTargetBusy) {
      Reason = "remplacement du fichier : " + why;
      return nullptr;
    }
    Fail("remplacement du fichier", why, Reason);
    return nullptr;
  }
  // The temporary's name is the target's now: nothing is left to remove.
  fTempName.clear();
  fSynced = false;
  std::unique_ptr<TFile> file = std::move(fFile);
  if (Synced && !fFiles.SyncFolder(FolderOf(fTarget), why)) {
    Reason = "synchronisation du dossier : " + why;
    return nullptr;
  }
  return file;
}

void TFileReplacement::Abandon() {
  fTargetBusy = false;
  fSynced = false;
  if (fFile == nullptr) return;
  // Closed first: Windows removes a file still open only once it is closed.
  fFile.reset();
  std::string ignored;
  fFiles.Remove(fTempName, ignored);
  fTempName.clear();
}

bool TFileReplacement::Fail(const std::string& Step, const std::string& Why, std::string& Reason) {
  Abandon();
  Reason = Step + " : " + Why;
  return false;
}

}  // namespace vorelan
