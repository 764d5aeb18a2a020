// The request path's floors: the real server against a minimal UDP echo,
// its durability against SQLite's (bench/floors_durability.h), and the
// server under a burst of edits and a stream of scans while another client
// probes it.
#pragma once

#include <string>
#include <vector>

#include "bench/floors_durability.h"
#include "bench/floors_table.h"

namespace vorelan::floors {

// Starts the real server in DataDir (whose Data/Articles.xml holds the
// articles Codes) and adds its rows, measured against Peers where they say.
// The catalogue is edited, and left with its log (the server is killed at
// the end).
void RunNetworkFloors(const std::string& DataDir, const std::vector<std::string>& Codes,
                      const TPeerFloors& Peers, std::vector<TRow>& Rows);

}  // namespace vorelan::floors
