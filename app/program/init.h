// --init: what a new installation needs in ./Data, leaving every existing
// file alone.
#pragma once

namespace vorelan {

// Creates ./Data/ with the default settings file (DefaultSettingsText) and
// an empty catalogue where they are absent, saying on stdout what it created and what it left. The
// exit status: 0, or 1 (reported on stderr) when something could not be written.
int RunInit();

}  // namespace vorelan
