/*
 * Serves the command table whole, or one row of it found by linear scan.
 */
#include "app/catalogue/command_table.h"

#include "app/catalogue/article_catalogue.h"

namespace vorelan {

std::span<const TCommand> CommandTable() { return kCommandTable; }

const TCommand* FindCommand(const std::string& TheId) {
  for (const TCommand& command : kCommandTable) {
    // Compares text, not pointers; the result points into the table, so callers never free it.
    if (TheId == command.Keyword) return &command;
  }
  return nullptr;
}

}  // namespace vorelan
