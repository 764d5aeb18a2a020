// Why a server could not start, sorted into what the operator can do about
// it: the Windows program shows each kind in the operator's words, with the
// full path of what it is about (app/win32/start_failure_text.h). The
// reason stays what stderr says.
#pragma once

#include <string>

#include "platform/os/file_system.h"

namespace vorelan {

struct TStartFailure {
  enum class TKind {
    CommandLine,         // the options are wrong
    NoDataDirectory,     // the folder of -C cannot be entered
    NoDataFolder,        // ./Data is not there
    AlreadyRunning,      // another server or run holds ./Data, with no window to show
    DataFolderUnusable,  // ./Data cannot be locked or written
    System,              // the system refused something else (the stop requests)
    Settings,            // ./Data/Parametres.ini is refused
    NoCatalogue,         // ./Data/Articles.xml is not there
    Catalogue,           // the catalogue or its log cannot be read
  };
  TKind Kind = TKind::System;
  std::string Reason;
  // The folder it is about, as the command line gave it (NoDataDirectory).
  std::string Folder;
};

// Whether the catalogue's start (TArticles_Form::FormCreate) found it: the
// kinds every platform with windows shows in a box.
bool FoundByTheCatalogueStart(TStartFailure::TKind AKind);

// Why LockDataDirectory refused ADataDir (its Reason AReason): the folder
// is missing (as Files finds it), another process holds its lock, or it
// cannot be used.
TStartFailure DataFolderFailure(const std::string& ADataDir, const std::string& AReason,
                                TFileSystem& Files = SystemFileSystem());

// Why the catalogue's start refused (its Reason AReason): the settings, a
// missing catalogue (as Files finds it), or one that cannot be read.
TStartFailure CatalogueStartFailure(const std::string& AReason,
                                    TFileSystem& Files = SystemFileSystem());

}  // namespace vorelan
