// Temporary files a crash left in ./Data. Every replacement of the catalogue,
// of its log, of the barcode history, of a day's journal and of a backup copy
// writes a temporary file beside its target first ("<name>." and six letters
// or digits) and renames it; a process killed in between leaves it there, and
// nothing else would ever remove it. The programs that work on ./Data remove them at start-up,
// under the data directory's lock, so that no replacement can be under way.
#pragma once

#include <string>

#include "platform/os/file_system.h"

namespace vorelan {

// Removes the temporary files left beside ./Data/Articles.xml,
// ./Data/Articles.wal, ./Data/NewBarCodes.txt, the days of ./Data/Changes and
// the dated backups of ./Data/Backups; only regular files of exactly that
// pattern, nothing else. Gives one line for the
// trace naming what was removed (and what could not be), or "" when there
// was nothing. Everything goes through Files.
std::string RemoveAbandonedTemporaryFiles(TFileSystem& Files = SystemFileSystem());

}  // namespace vorelan
