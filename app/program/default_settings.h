// The settings file a new installation starts with: what --init writes as
// ./Data/Parametres.ini (and the package installs), every key explained.
// Closed by default: the server listens on the one default port and answers
// only this machine until the administrator adds the shop's network.
#pragma once

#include <string>

namespace vorelan {

// The whole file, its lines ended by CR LF.
std::string DefaultSettingsText();

}  // namespace vorelan
