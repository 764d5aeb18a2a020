#include "app/program/start_failure.h"

#include "app/catalogue/data_files.h"
#include "platform/os/directory_lock.h"

namespace vorelan {

bool FoundByTheCatalogueStart(TStartFailure::TKind AKind) {
  return AKind == TStartFailure::TKind::Settings || AKind == TStartFailure::TKind::NoCatalogue ||
         AKind == TStartFailure::TKind::Catalogue;
}

TStartFailure DataFolderFailure(const std::string& ADataDir, const std::string& AReason,
                                TFileSystem& Files) {
  using TKind = TStartFailure::TKind;
  TFileIdentity identity;
  if (!Files.IdentityOf(ADataDir, identity) || !identity.Folder) {
    return {TKind::NoDataFolder, AReason, ""};
  }
  // The lock tried again tells a folder another process holds from one that
  // cannot be used (this probe is released at once).
  TDirectoryLock probe;
  std::string why;
  if (probe.Acquire(ADataDir, why) == TDirectoryLock::TOutcome::HeldElsewhere) {
    return {TKind::AlreadyRunning, AReason, ""};
  }
  return {TKind::DataFolderUnusable, AReason, ""};
}

// The catalogue's start reads the settings first, and every refusal of the
// catalogue's load begins with the same words.
TStartFailure CatalogueStartFailure(const std::string& AReason, TFileSystem& Files) {
  using TKind = TStartFailure::TKind;
  if (AReason.rfind("cannot load the catalogue ", 0) != 0) return {TKind::Settings, AReason, ""};
  TFileIdentity identity;
  const bool there = Files.IdentityOf(CONST_ARTICLES_XML_FILENAME, identity);
  return {there ? TKind::Catalogue : TKind::NoCatalogue, AReason, ""};
}

}  // namespace vorelan
