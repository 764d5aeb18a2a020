#include "common/lstring_manager_unit.h"

#include "common/lstring_manager_internal.h"

namespace vorelan {

namespace {
TStringManager gStringManager;
}

TStringManager* const SM = &gStringManager;

TStringManager::TStringManager() = default;
// The reference tables of the typed checks live as long as the toolkit.
TStringManager::~TStringManager() { toolkit_internal::FreeReferenceTables(); }

}  // namespace vorelan
