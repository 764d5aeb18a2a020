// The start-up's removal of temporary files left by crashes.
#include "app/program/abandoned_temporary_files.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "app/catalogue/change_journal.h"
#include "app/catalogue/data_files.h"
#include "app/server/catalogue_backups.h"
#include "platform/os/atomic_file.h"
#include "platform/os/whole_files.h"

namespace vorelan {

namespace {

namespace fs = std::filesystem;

// Whether AName is a temporary file name of a file that IsTarget accepts.
using TTargetTest = std::function<bool(std::string_view)>;

bool IsTemporaryOf(std::string_view AName, const TTargetTest& IsTarget) {
  const size_t dot = AName.rfind('.');
  return dot != std::string_view::npos && IsTarget(AName.substr(0, dot)) &&
         IsTemporaryNameFor(AName, AName.substr(0, dot));
}

void RemoveIn(TFileSystem& Files, const std::string& AFolder, const TTargetTest& IsTarget,
              std::vector<std::string>& Removed, std::vector<std::string>& Kept) {
  // Regular files only: a link or a folder of that name is not one of ours.
  // A folder that cannot be read holds nothing to remove.
  std::vector<std::string> names;
  std::string reason;
  Files.ListFolder(AFolder, names, reason);
  for (const std::string& name : names) {
    if (!IsTemporaryOf(name, IsTarget)) continue;
    const std::string path = AFolder + "/" + name;
    if (Files.Remove(path, reason)) {
      Removed.push_back(path);
    } else {
      Kept.push_back(path + " (" + SystemWordsOf(reason) + ")");
    }
  }
}

std::string Joined(const std::vector<std::string>& Names) {
  std::string text;
  for (const std::string& name : Names) text += (text.empty() ? "" : " ") + name;
  return text;
}

}  // namespace

std::string RemoveAbandonedTemporaryFiles(TFileSystem& Files) {
  const std::string catalogue = fs::path(CONST_ARTICLES_XML_FILENAME).filename().string();
  const std::string log = fs::path(CONST_ARTICLES_LOG_FILENAME).filename().string();
  const std::string barcodes = fs::path(CONST_ADDED_BARCODES_FILENAME).filename().string();
  std::vector<std::string> removed, kept;
  RemoveIn(
      Files, CONST_DATA_DIRNAME,
      [&](std::string_view Target) {
        return Target == catalogue || Target == log || Target == barcodes;
      },
      removed, kept);
  RemoveIn(Files, CONST_BACKUPS_DIRNAME, IsDatedBackupName, removed, kept);
  // A journal written anew after a failed sync.
  RemoveIn(Files, CONST_CHANGES_DIRNAME, IsJournalFileName, removed, kept);
  if (removed.empty() && kept.empty()) return "";
  std::string line = "Vorelan_Server.StartUp : fichiers temporaires abandonnés par un arrêt brutal";
  if (!removed.empty()) line += ", supprimés : " + Joined(removed);
  if (!kept.empty()) line += ", impossibles à supprimer : " + Joined(kept);
  return line;
}

}  // namespace vorelan
