// The server's durability against its peers, on the real server: a change
// is answered "ok" once its frame of the write-ahead log is synced, and the
// catalogue file is rewritten by checkpoints when the log reaches its bound.
// So the rows here are the durable change's wall time against SQLite's
// durable update and its processor time against "test;"'s, the bytes
// written per change (the checkpoints amortised), a checkpoint's cost and
// how the probes fare meanwhile, and the start that replays a log at its
// bound against one without a log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_os.h"
#include "bench/floors_requests.h"
#include "bench/floors_sqlite_durable.h"
#include "bench/floors_table.h"

namespace vorelan::floors {

// What the durability rows are measured against, from the same run.
struct TPeerFloors {
  // pugixml's parse of the catalogue file, in a fresh process.
  double PugiCpuMs = 0;
  double PugiWallMs = 0;
  // A temporary file of the catalogue's bytes, fsync, rename, folder sync.
  double ReplaceWallMs = 0;
  TSqliteDurableFloor Sqlite;
};

// The real server on a data directory, started again as often as a row
// needs (each start a new process).
class TServerUnderTest {
 public:
  TServerUnderTest(std::string DataDir, uint16_t Port)
      : fDataDir(std::move(DataDir)), fPort(Port) {}

  // Starts a new process, the one before it having ended, and waits until
  // it says it listens; StartMs() is how long that took.
  bool Start();
  double StartMs() const { return fStartMs; }
  os::TServer& Server() { return *fServer; }
  TCpuClock Cpu() const {
    return [server = fServer.get()] { return server->CpuNs(); };
  }
  uint16_t Port() const { return fPort; }
  const std::string& DataDir() const { return fDataDir; }

 private:
  std::string fDataDir;
  uint16_t fPort;
  std::unique_ptr<os::TServer> fServer;
  double fStartMs = 0;
};

// Where the rows take their articles from, so that each change touches
// articles the others did not.
struct TArticlePicker {
  const std::vector<std::string>& Codes;
  size_t Next = 0;
  int Step = 0;
  const std::string& Take() { return Codes[(Next++ * 7919) % Codes.size()]; }
};

// One UPDATEARTICLE and one ARTICLESCAN at a time on the idle server: their
// request-to-"ok" time against SQLite's durable update, and the server's
// processor time per change against Test's. Gives the edit's figures.
TPerRequest AddDurableChangeRows(TServerUnderTest& Server, TArticlePicker& Articles,
                                 const TPeerFloors& Peers, const TPerRequest& Test,
                                 std::vector<TRow>& Rows);

// The bytes the server writes per change over a stream of 1,000 ARTICLESCAN
// (50 a second), and a checkpoint started by filling the log to its bound
// with statistics updates: its time against the atomic replacement of the
// file's bytes, the bytes it wrote, and how "test" probes sent every 5 ms by
// another client fared meanwhile. Then the bytes per change with one
// checkpoint amortised over the changes a bound holds.
void AddWrittenBytesAndCheckpointRows(TServerUnderTest& Server, TArticlePicker& Articles,
                                      const TPeerFloors& Peers, std::vector<TRow>& Rows);

// The log filled to just under its bound, the server killed, then started
// again a few times with that log and a few times without any (the same
// catalogue file): the time to "Server en ecoute", the processor time and
// the resident memory, against each other, pugixml's parse and the file's
// size. Leaves the server killed.
void AddStartRows(TServerUnderTest& Server, TArticlePicker& Articles, const TPeerFloors& Peers,
                  std::vector<TRow>& Rows);

}  // namespace vorelan::floors
