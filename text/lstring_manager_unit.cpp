/*
 * Creates the shared toolkit object; SM holds its constant address, set before any static
 * constructor runs.
 */
#include "text/lstring_manager_unit.h"

#include "text/lstring_manager_internal.h"

namespace vorelan {

namespace {
TStringManager gStringManager;
}

TStringManager* const SM = &gStringManager;

TStringManager::TStringManager() = default;
TStringManager::~TStringManager() = default;

}  // namespace vorelan
