#include "common/lstring_manager_unit.h"

namespace vorelan {

namespace {
TStringManager gStringManager;
}

TStringManager* const SM = &gStringManager;

TStringManager::TStringManager() = default;
TStringManager::~TStringManager() = default;

}  // namespace vorelan
