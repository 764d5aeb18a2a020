// One client's pending changes to a grid: the client's address and the update
// entries recorded since that client last asked for them, oldest first.
#pragma once

#include <string>
#include <vector>

#include "common/ltypes_unit.h"

namespace vorelan {

class TPairStringStringList {
 public:
  explicit TPairStringStringList(std::string AValStr) : ValStr(std::move(AValStr)) {}
  // The client's IPv4 address as the communicator reports it.
  std::string ValStr;
  std::vector<std::string> ValStringList;
};

using TGrilleUpdatesList = TMyList<TPairStringStringList>;

}  // namespace vorelan
