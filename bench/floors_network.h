// The request path's floors: the real server against a minimal UDP echo, and
// the server under a burst of edits and a stream of scans while another
// client probes it.
#pragma once

#include <string>
#include <vector>

#include "bench/floors_table.h"

namespace vorelan::floors {

// Starts the real server in DataDir (whose Data/Articles.xml holds the
// articles Codes) and adds its rows. The catalogue is edited.
void RunNetworkFloors(const std::string& DataDir, const std::vector<std::string>& Codes,
                      std::vector<TRow>& Rows);

}  // namespace vorelan::floors
