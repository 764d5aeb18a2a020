// Typed value checks.
#include "common/lstring_manager_internal.h"
#include "common/lstring_manager_unit.h"

namespace vorelan {

namespace toolkit_internal {
void FreeReferenceTables() {}
}  // namespace toolkit_internal

bool TStringManager::CheckType(const std::string& AStr, TTypesSimples AType) const {
  (void)AStr;
  (void)AType;
  return false;
}

}  // namespace vorelan
