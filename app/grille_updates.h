// The per-client update lists the main window keeps for the general and the
// production grids (defined with their lookup in common/lupdate_lists.h).
#pragma once

#include "common/lupdate_lists.h"
