// The life of a started server on its event loop: the trace begins, the
// windows show (unless headless), the service manager is kept informed, and
// the loop runs until the main window closes or a stop is requested. Either
// way the catalogue's log is closed (the catalogue file written) before it
// returns.
#pragma once

#include <cstdint>

#include "app/program/server_platform.h"
#include "app/server/vorelan_server_unit.h"

namespace vorelan {

// Runs AForm (its FormCreate done) on APlatform's loop. A stop request on
// AStopRequests (SIGINT, SIGTERM) stops the server as closing the main window
// does, whatever the operator has open or clicked. Answers the exit status:
// 0, or 1 when the close could not write every change into the catalogue
// file. Either way stderr says how the close went: the catalogue saved and
// how many articles it holds, or why it is not.
int Serve(TServerPlatform& APlatform, TArticles_Form& AForm, bool AHeadless,
          std::intptr_t AStopRequests);

}  // namespace vorelan
