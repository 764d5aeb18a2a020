// The per-client update lists of the general and production grids: for each
// client address that has asked for a grid, the changes made since that
// client last asked for them.
#pragma once

#include <string>
#include <vector>

#include "base/ltypes_unit.h"

namespace vorelan {

// One client's pending changes to a grid: the client's address and the update
// entries recorded since that client last asked for them, oldest first.
class TPairStringStringList {
 public:
  explicit TPairStringStringList(std::string AValStr) : ValStr(std::move(AValStr)) {}
  // The client's IPv4 address as the communicator reports it; the port plays
  // no part, so two programs on one machine share one record.
  std::string ValStr;
  std::vector<std::string> ValStringList;
};

using TGrilleUpdatesList = TMyList<TPairStringStringList>;

// The index in TheUpdate of the record whose address is TheSrcIP (exact
// comparison), appending a new empty record for that address when there is
// none. Never fails: the answer is always a valid index.
int GetUpdateListIdx(const std::string& TheSrcIP, TGrilleUpdatesList& TheUpdate);

// Adds Entry at the end of every client's pending changes in Lists; nothing
// when Lists is null (the lists are not made yet).
void AppendToEveryClient(TGrilleUpdatesList* Lists, const std::string& Entry);

}  // namespace vorelan
