// Why the server did not start, sorted into what the operator can do: a
// data folder missing, held by another server, or unusable; settings
// refused, a catalogue missing or unreadable.
#include "app/program/start_failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/catalogue/data_files.h"
#include "platform/os/directory_lock.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

using TKind = TStartFailure::TKind;
using testing::TDirUse;
using testing::TTempDir;
using testing::WriteWholeFile;

TEST(StartFailure, ADataFolderIsMissingHeldElsewhereOrUnusable) {
  TTempDir dir(TDirUse::AsCurrent);
  EXPECT_EQ(DataFolderFailure(CONST_DATA_DIRNAME, "r").Kind, TKind::NoDataFolder);
  std::filesystem::create_directory(dir / "Data");
  // Nothing holds it: the refusal was another (it could not be written).
  EXPECT_EQ(DataFolderFailure(CONST_DATA_DIRNAME, "r").Kind, TKind::DataFolderUnusable);
  TDirectoryLock other;
  std::string reason;
  ASSERT_EQ(other.Acquire(CONST_DATA_DIRNAME, reason), TDirectoryLock::TOutcome::Held) << reason;
  const TStartFailure held = DataFolderFailure(CONST_DATA_DIRNAME, "another Vorelan server");
  EXPECT_EQ(held.Kind, TKind::AlreadyRunning);
  EXPECT_EQ(held.Reason, "another Vorelan server");
  // The sorting's own try at the lock is let go at once.
  TDirectoryLock after;
  EXPECT_EQ(after.Acquire(CONST_DATA_DIRNAME, reason), TDirectoryLock::TOutcome::HeldElsewhere);
}

TEST(StartFailure, TheCatalogueStartRefusesTheSettingsAMissingOrAnUnreadableCatalogue) {
  TTempDir dir(TDirUse::AsCurrent);
  std::filesystem::create_directory(dir / "Data");
  const std::string settings =
      "the setting ArticlesServerPort of section [general] in ./Data/Parametres.ini is 'x'";
  EXPECT_EQ(CatalogueStartFailure(settings).Kind, TKind::Settings);
  const std::string load = "cannot load the catalogue ./Data/Articles.xml: not XML";
  EXPECT_EQ(CatalogueStartFailure(load).Kind, TKind::NoCatalogue);
  WriteWholeFile(dir / "Data" / "Articles.xml", "<broken");
  EXPECT_EQ(CatalogueStartFailure(load).Kind, TKind::Catalogue);
  EXPECT_EQ(CatalogueStartFailure(load).Reason, load);
  EXPECT_TRUE(FoundByTheCatalogueStart(TKind::Catalogue));
  EXPECT_FALSE(FoundByTheCatalogueStart(TKind::AlreadyRunning));
}

}  // namespace
}  // namespace vorelan
