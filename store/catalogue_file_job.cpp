// A new catalogue file written from a walk's slices, and put in place.
#include "store/catalogue_file_job.h"

namespace vorelan {

namespace {

// How much written the disk is handed at a time, and how much it may hold
// before the job waits for the oldest of it: the sync at the end then waits
// for little, and the disk is never asked for more than it can take in.
constexpr uint64_t kHandOverBytes = uint64_t{4} << 20;
constexpr uint64_t kInFlightBytes = uint64_t{16} << 20;

}  // namespace

TCatalogueFileJob::TCatalogueFileJob(TFileSystem& AFileSystem, std::string ATarget,
                                     std::unique_ptr<TFile> ASource,
                                     const TFileIdentity& ASourceIdentity)
    : fTarget(std::move(ATarget)),
      fSource(std::move(ASource)),
      fSourceIdentity(ASourceIdentity),
      fReplacement(AFileSystem) {}

void TCatalogueFileJob::Fail(const std::string& What, const std::string& Why) {
  if (fReason.empty()) fReason = What + (Why.empty() ? "" : " : " + Why);
}

bool TCatalogueFileJob::Open() {
  if (fReplacement.Active()) return true;
  std::string why;
  if (!fReplacement.Begin(fTarget, why)) Fail(why, "");
  return fReplacement.Active();
}

void TCatalogueFileJob::Write(const TFileSlice& ASlice) {
  if (Failed() || !Open()) return;
  TFile& file = fReplacement.File();
  std::string why;
  for (const TFileSliceItem& item : ASlice.Items) {
    if (!item.Bytes.empty()) {
      if (!file.Append(item.Bytes, why)) return Fail("écriture", why);
      fWritten += item.Bytes.size();
      continue;
    }
    if (!fSource) return Fail("lecture du catalogue précédent", "fichier absent");
    if (!file.AppendFrom(*fSource, item.RunOffset, item.RunLength, why)) {
      return Fail("copie du catalogue précédent", why);
    }
    fWritten += item.RunLength;
  }
  if (fWritten - fHandedOver >= kHandOverBytes) {
    file.StartWriteback(fHandedOver, fWritten - fHandedOver);
    fHandedOver = fWritten;
  }
  if (fHandedOver - fWaitedFor > kInFlightBytes) {
    const uint64_t upTo = fHandedOver - kInFlightBytes;
    if (!file.WaitWriteback(fWaitedFor, upTo - fWaitedFor, why)) {
      return Fail("écriture sur le disque", why);
    }
    fWaitedFor = upTo;
  }
}

bool TCatalogueFileJob::Commit(
    uint64_t Size, const std::function<std::string(const std::string&)>& BeforeReplace) {
  if (Failed() || !Open()) return false;
  std::string why;
  uint64_t size = 0;
  if (!fReplacement.File().Size(size, why)) {
    Fail("écriture", why);
    return false;
  }
  if (size != Size) {
    Fail("écriture",
         "fichier de " + std::to_string(size) + " octets au lieu de " + std::to_string(Size));
    return false;
  }
  TFileIdentity source;
  if (fSource && (!fSource->Identity(source) || !source.SameSizeAndTime(fSourceIdentity))) {
    Fail("lecture du catalogue précédent", "modifié pendant l'enregistrement");
    return false;
  }
  // The runs are all copied: the previous file is let go here, where the
  // time the system takes to free its room keeps no request waiting, and
  // before the rename, which some systems refuse over a file held open.
  fSource.reset();
  if (BeforeReplace) fWarning = BeforeReplace(fTarget);
  // Taken before the rename: Wine no longer tells the volume of a handle
  // whose file was renamed, and a renamed file is the same file.
  fReplacement.File().Identity(fIdentity);
  // A new file whose folder could not be synced is in place, but counts as
  // not written: the next checkpoint writes again.
  fFile = fReplacement.CommitKeepingOpen(why);
  if (!fFile) {
    Fail(why, "");
    return false;
  }
  return true;
}

}  // namespace vorelan
