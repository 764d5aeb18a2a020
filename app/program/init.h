// --init: what a new installation needs in ./Data, leaving every existing
// file alone.
#pragma once

#include "platform/os/file_system.h"

namespace vorelan {

// Creates ./Data/ with the default settings file (DefaultSettingsText) and
// an empty catalogue where they are absent, through Files, saying on stdout
// what it created and what it left. Each file is written whole or not at all
// (a cut --init leaves no half catalogue), with the permissions any new file
// gets. The exit status: 0, or 1 (reported on stderr) when something could
// not be written.
int RunInit(TFileSystem& Files = SystemFileSystem());

}  // namespace vorelan
