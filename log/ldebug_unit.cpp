/*
 * Defines the global debug manager pointer, null at first, and hooks with empty bodies.
 */
#include "log/ldebug_unit.h"

namespace vorelan {

std::unique_ptr<TDebugManager> DM;

TDebugManager::TDebugManager(const std::string&, const std::string&, int) {}
void TDebugManager::DeclareBegin(const std::string&) {}
void TDebugManager::DeclareEnd(const std::string&) {}

}  // namespace vorelan
