// The event loop of a started server, with its windows or without: the trace
// begins, the windows show (unless headless), the service manager is kept
// informed, and the loop runs until the main window closes or a stop signal
// arrives. Either way the catalogue is saved before it returns.
#pragma once

#include <cstdint>

#include <QCoreApplication>

#include "app/vorelan_server_unit.h"

namespace vorelan {

// Runs AForm (its FormCreate done) on AApp's event loop. A stop request on
// AStopRequests (the readable descriptor InstallStopRequests gives, or any
// other one a byte is written to) stops the server as closing the main
// window does, whatever the operator has open or clicked. Answers the exit
// status: 0, or 1 when the final save of the catalogue failed.
int ServeOnEventLoop(QCoreApplication& AApp, TArticles_Form& AForm, bool AHeadless,
                     std::intptr_t AStopRequests);

}  // namespace vorelan
