// The durability rows. The log is watched from outside the server: its file
// holds a header and then the frames, and the server checkpoints once the
// frames reach the bound (a share of the catalogue file's size, which only
// the checkpoints change); the log file starts again, nearly empty, once a
// checkpoint is in place.
#include "bench/floors_durability.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "store/catalogue_log.h"
#include "store/log_frames.h"

namespace vorelan::floors {
namespace {

namespace fs = std::filesystem;
using os::TUdpSocket;

constexpr int kReplyTimeoutMs = 60000;
// Statistics updates fill the log quickly: each request stays within one
// datagram's text.
constexpr int kMostGroupsPerRequest = 600;
constexpr int kCheckpointProbeEveryMs = 5;
constexpr int kProbeTimeoutMs = 2000;
constexpr int kStarts = 3;

std::string KiB(double Bytes) { return Fixed(Bytes / 1024, 1) + " KiB"; }
template <class TCount>
std::string MiB(TCount Bytes) {
  return Fixed(static_cast<double>(Bytes) / 1048576, 1) + " MiB";
}

// The write-ahead log beside the catalogue, as its files show it. The log
// file is longer than its frames (room of zeros ahead of them): its frames
// are found by their headers, numbered from the base in the log's header
// on, and followed from where the last look left them while the base (the
// log's start) stays the same.
class TLogView {
 public:
  explicit TLogView(const std::string& DataDir)
      : fLog(fs::path(DataDir) / "Data/Articles.wal"),
        fCatalogue(fs::path(DataDir) / "Data/Articles.xml") {}

  const fs::path& File() const { return fLog; }
  // The bytes of its frames.
  uint64_t FrameBytes() {
    std::ifstream in(fLog, std::ios::binary);
    THeader header;
    if (!Read(in, 0, header)) return 0;
    const uint64_t first = CONST_FRAME_HEADER_SIZE + header.Length;
    if (header.Sequence != fBase || fEnd < first) {
      fBase = header.Sequence;
      fLast = fBase;
      fEnd = first;
    }
    for (THeader frame; Read(in, fEnd, frame) && frame.Sequence == fLast + 1;) {
      fEnd += CONST_FRAME_HEADER_SIZE + frame.Length;
      ++fLast;
    }
    return fEnd - first;
  }
  // The log's base: it changes when a checkpoint starts the log again.
  uint64_t Base() const {
    std::ifstream in(fLog, std::ios::binary);
    THeader header;
    return Read(in, 0, header) ? header.Sequence : 0;
  }
  uint64_t CatalogueBytes() const {
    std::error_code error;
    const uint64_t size = fs::file_size(fCatalogue, error);
    return error ? 0 : size;
  }
  // The frames' bytes at which the server checkpoints, with its own settings.
  uint64_t Bound() const {
    const TCatalogueLogSettings settings;
    return std::max(settings.MinBound, CatalogueBytes() / settings.BoundShare);
  }

 private:
  struct THeader {
    uint64_t Length = 0;
    uint64_t Sequence = 0;
  };
  // The header of the frame at At (lengths and numbers little-endian); false
  // past the end.
  static bool Read(std::ifstream& In, uint64_t At, THeader& Header) {
    unsigned char bytes[CONST_FRAME_HEADER_SIZE];
    In.clear();
    In.seekg(static_cast<std::streamoff>(At));
    if (!In.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
    const auto little = [&](size_t From, size_t Count) {
      uint64_t value = 0;
      for (size_t i = Count; i-- > 0;) value = value << 8 | bytes[From + i];
      return value;
    };
    Header.Length = little(0, 4);
    Header.Sequence = little(8, 8);
    return true;
  }

  fs::path fLog;
  fs::path fCatalogue;
  uint64_t fBase = 0, fLast = 0, fEnd = 0;
};

std::string StatsRequest(TArticlePicker& Articles, int Groups) {
  std::string request = "UPDATESTATSARTICLES;";
  for (int g = 0; g < Groups; ++g) {
    if (g > 0) request += ';';
    request += Articles.Take() + ";" + std::to_string(++Articles.Step) + ";1;2;3";
  }
  return request;
}

// Statistics updates sent one at a time until the log's frames are just
// under its bound: each request fills half the room left, and the filling
// stops when less than two articles' frames would fit.
struct TFill {
  std::string Problem;  // empty when filled
  int Requests = 0;
  // The most bytes one article's statistics added to the log.
  double PerArticle = 0;
};

TFill FillLog(uint16_t Port, TArticlePicker& Articles, TLogView& Log) {
  TUdpSocket client;
  const uint64_t bound = Log.Bound();
  TFill fill;
  const auto send = [&](int Groups) -> std::string {
    const uint64_t base = Log.Base();
    const uint64_t before = Log.FrameBytes();
    std::string reply;
    if (!Ask(client, Port, StatsRequest(Articles, Groups), reply, kReplyTimeoutMs))
      return "no reply to a statistics update";
    if (reply != "UPDATESTATSARTICLES;ok") return "a statistics update answered \"" + reply + "\"";
    ++fill.Requests;
    if (Log.Base() != base) return "the log started again while it was filled";
    const uint64_t after = Log.FrameBytes();
    fill.PerArticle = std::max(fill.PerArticle, static_cast<double>(after - before) / Groups);
    return "";
  };
  if (Log.FrameBytes() >= bound) {
    fill.Problem = "the log is past its bound already";
    return fill;
  }
  fill.Problem = send(8);
  if (fill.Problem.empty() && fill.PerArticle <= 0)
    fill.Problem = "the log's frames were not found";
  while (fill.Problem.empty()) {
    const double room = static_cast<double>(bound) - static_cast<double>(Log.FrameBytes());
    const int groups =
        static_cast<int>(std::min<double>(kMostGroupsPerRequest, room / 2 / fill.PerArticle));
    if (groups < 1) break;
    fill.Problem = send(groups);
  }
  return fill;
}

// A checkpoint started by the change that takes the log past its bound,
// with "test" probes from another client meanwhile.
struct TCheckpointRun {
  std::string Problem;
  double WallMs = 0;  // from the crossing change's "ok" until the log started again
  double CpuMs = 0;
  os::TWritten Written;
  std::vector<double> ProbeMs;
  uint64_t Bound = 0;
  int FillRequests = 0;
};

TCheckpointRun RunCheckpoint(TServerUnderTest& Server, TArticlePicker& Articles) {
  TLogView log(Server.DataDir());
  TCheckpointRun run;
  run.Bound = log.Bound();
  const TFill fill = FillLog(Server.Port(), Articles, log);
  run.Problem = fill.Problem;
  run.FillRequests = fill.Requests;
  if (!run.Problem.empty()) return run;
  const uint64_t base = log.Base();
  const double room = static_cast<double>(run.Bound - log.FrameBytes());
  TUdpSocket client;
  TUdpSocket prober("127.0.0.2");
  const os::TWritten written0 = Server.Server().Written();
  const int64_t cpu0 = Server.Server().CpuNs();
  // A few articles more than the room left holds (again, should the log
  // still be under its bound once it is answered).
  const auto cross = [&] {
    client.SendTo(Server.Port(),
                  StatsRequest(Articles, static_cast<int>(room / fill.PerArticle) + 2));
  };
  cross();
  const int64_t deadline = os::WallNs() + int64_t{600} * 1000000000;
  int64_t okAt = 0, probeSent = 0, nextProbe = os::WallNs();
  bool probing = false;
  std::string reply;
  while (true) {
    const int64_t now = os::WallNs();
    if (now > deadline) {
      run.Problem = "the checkpoint did not end within 10 minutes";
      return run;
    }
    if (!probing && now >= nextProbe) {
      prober.SendTo(Server.Port(), "test");
      probeSent = now;
      probing = true;
      nextProbe = now + int64_t{kCheckpointProbeEveryMs} * 1000000;
    }
    TUdpSocket::WaitEither(client, prober, 1);
    if (okAt == 0 && client.Receive(reply, 0)) {
      if (reply != "UPDATESTATSARTICLES;ok") {
        run.Problem = "the crossing update answered \"" + reply + "\"";
        return run;
      }
      okAt = os::WallNs();
      if (log.Base() == base && log.FrameBytes() < run.Bound) {
        okAt = 0;
        cross();
      }
    }
    if (probing && prober.Receive(reply, 0)) {
      run.ProbeMs.push_back(static_cast<double>(os::WallNs() - probeSent) / 1e6);
      probing = false;
    } else if (probing && os::WallNs() - probeSent > int64_t{kProbeTimeoutMs} * 1000000) {
      run.ProbeMs.push_back(kProbeTimeoutMs);
      probing = false;
    }
    if (okAt != 0 && log.Base() != base) break;
  }
  run.WallMs = static_cast<double>(os::WallNs() - okAt) / 1e6;
  run.CpuMs = static_cast<double>(Server.Server().CpuNs() - cpu0) / 1e6;
  run.Written = Server.Server().Written() - written0;
  // A probe on its way when the log started again was sent during the
  // checkpoint.
  if (probing) {
    const bool answered = prober.Receive(reply, kProbeTimeoutMs);
    run.ProbeMs.push_back(answered ? static_cast<double>(os::WallNs() - probeSent) / 1e6
                                   : kProbeTimeoutMs);
  }
  return run;
}

}  // namespace

bool TServerUnderTest::Start() {
  fServer.reset();
  fServer = std::make_unique<os::TServer>();
  const int64_t start = os::WallNs();
  if (!fServer->Start(fDataDir, 300000)) {
    std::fprintf(stderr, "  the server did not start: %s\n", fServer->Errors().c_str());
    return false;
  }
  fStartMs = static_cast<double>(os::WallNs() - start) / 1e6;
  return true;
}

TPerRequest AddDurableChangeRows(TServerUnderTest& Server, TArticlePicker& Articles,
                                 const TPeerFloors& Peers, const TPerRequest& Test,
                                 std::vector<TRow>& Rows) {
  const std::string n = std::to_string(Articles.Codes.size());
  std::vector<std::string> edits, scans;
  for (int i = 0; i < kSpacedRequests; ++i) {
    edits.push_back(EditRequest(Articles.Take(), ++Articles.Step));
    scans.push_back("ARTICLESCAN;" + Articles.Take());
  }
  const TPerRequest edit = OneAtATime(Server.Cpu(), Server.Port(), edits, "UPDATEARTICLE;ok");
  const TPerRequest scan = OneAtATime(Server.Cpu(), Server.Port(), scans, "ARTICLESCAN;ok");
  const std::string sqlite =
      "SQLite WAL, synchronous=FULL, one UPDATE by primary key: " + Ms(Peers.Sqlite.WallMs) +
      " wall, " + Ms(Peers.Sqlite.CpuMs) + " CPU";
  const std::string test = "\"test;\": " + Us(Test.CpuUs);
  const auto rows = [&](const std::string& Keyword, const TPerRequest& Change) {
    const std::string ok =
        std::to_string(Change.Ok) + " of " + std::to_string(kSpacedRequests) + " ok";
    Rows.push_back({"durable " + Keyword + " " + n + ", request to \"ok\" (wall, median)",
                    Ms(Change.RoundTripUs / 1e3) + " (" + ok + ")", sqlite,
                    Ratio(Change.RoundTripUs / 1e3 / Peers.Sqlite.WallMs), "(information)"});
    Rows.push_back({"durable " + Keyword + " " + n + ", server CPU per change", Us(Change.CpuUs),
                    test, Ratio(Change.CpuUs / Test.CpuUs), "(information)"});
  };
  rows("UPDATEARTICLE", edit);
  rows("ARTICLESCAN", scan);
  return edit;
}

void AddWrittenBytesAndCheckpointRows(TServerUnderTest& Server, TArticlePicker& Articles,
                                      const TPeerFloors& Peers, std::vector<TRow>& Rows) {
  const std::string n = std::to_string(Articles.Codes.size());
  TLogView log(Server.DataDir());

  // The stream: each scan synced on its own, 50 a second. Both counts of
  // the bytes are given: where the page cache holds large folios, the disk's
  // count takes a whole folio again for the few bytes a frame writes into
  // it after its last sync, far more than reaches the disk; the write calls
  // say what the server asked for (its frames, the log's room of zeros, a
  // megabyte at a time, and the journal's lines).
  std::vector<std::string> scans;
  for (int i = 0; i < 1000; ++i) scans.push_back("ARTICLESCAN;" + Articles.Take());
  const uint64_t base = log.Base();
  const uint64_t log0 = log.FrameBytes();
  const os::TWritten written0 = Server.Server().Written();
  const TUnderLoad stream =
      WithProber(Server.Cpu(), Server.Port(), scans, 100, 20, "ARTICLESCAN;ok");
  const os::TWritten streamWritten = Server.Server().Written() - written0;
  const uint64_t log1 = log.FrameBytes();
  const bool checkpointed = log.Base() != base;
  const double changes = std::max(1, stream.Ok);
  const double logPerChange = checkpointed ? 0 : static_cast<double>(log1 - log0) / changes;

  const TCheckpointRun checkpoint = RunCheckpoint(Server, Articles);
  if (!checkpoint.Problem.empty()) {
    std::fprintf(stderr, "  checkpoint %s: %s\n", n.c_str(), checkpoint.Problem.c_str());
    Rows.push_back({"checkpoint " + n, "not measured: " + checkpoint.Problem, "", "", ""});
    return;
  }
  const double fileBytes = static_cast<double>(log.CatalogueBytes());
  const double checkpointDisk = static_cast<double>(checkpoint.Written.Disk);
  const double checkpointCalls = static_cast<double>(checkpoint.Written.Calls);
  Rows.push_back({"checkpoint " + n + " at the log's bound (" + MiB(checkpoint.Bound) + "), wall",
                  Ms(checkpoint.WallMs) + ", server CPU " + Ms(checkpoint.CpuMs),
                  "temp + fsync + rename + folder sync: " + Ms(Peers.ReplaceWallMs),
                  Ratio(checkpoint.WallMs / Peers.ReplaceWallMs), "(information)"});
  Rows.push_back({"checkpoint " + n + ", bytes written",
                  MiB(checkpointDisk) + " disk, " + MiB(checkpointCalls) +
                      " write calls (the crossing change's own included)",
                  "the file: " + MiB(fileBytes),
                  Ratio(checkpointDisk / fileBytes) + " disk, " +
                      Ratio(checkpointCalls / fileBytes) + " calls",
                  "(information)"});
  Rows.push_back({"checkpoint " + n + ", another client's \"test\" every 5 ms",
                  ProbesText(checkpoint.ProbeMs), "", "", "(information)"});

  const std::string streamText =
      std::to_string(stream.Ok) + " of " + std::to_string(stream.Sent) + " ok";
  if (checkpointed || stream.Ok == 0) {
    Rows.push_back(
        {"1,000 ARTICLESCAN " + n + ", bytes written per change",
         "not measured: " + std::string(checkpointed ? "a checkpoint ran meanwhile" : "no ok") +
             " (" + streamText + ")",
         "", "", ""});
    return;
  }
  const double disk = static_cast<double>(streamWritten.Disk) / changes;
  const double calls = static_cast<double>(streamWritten.Calls) / changes;
  // One checkpoint for every bound's worth of changes.
  const double changesPerCheckpoint = static_cast<double>(checkpoint.Bound) / logPerChange;
  const double amortisedDisk = disk + checkpointDisk / changesPerCheckpoint;
  const double amortisedCalls = calls + checkpointCalls / changesPerCheckpoint;
  const TSqliteDurableFloor& sqlite = Peers.Sqlite;
  const std::string sqliteText = "SQLite durable UPDATE, per update over " +
                                 std::to_string(sqlite.Updates) +
                                 ", its checkpoints included: " + KiB(sqlite.DiskBytesPerUpdate) +
                                 " disk, " + KiB(sqlite.CallBytesPerUpdate) + " write calls";
  const auto ratios = [&](double Disk, double Calls) {
    return Ratio(Disk / sqlite.DiskBytesPerUpdate) + " disk, " +
           Ratio(Calls / sqlite.CallBytesPerUpdate) + " calls";
  };
  Rows.push_back({"1,000 ARTICLESCAN " + n + ", bytes written per change",
                  KiB(disk) + " disk, " + KiB(calls) + " write calls (" + streamText +
                      "; the log's frames grow " + Fixed(logPerChange, 0) + " B per change)",
                  sqliteText, ratios(disk, calls), "(information)"});
  Rows.push_back({"1,000 ARTICLESCAN " + n + ", bytes per change with the checkpoints",
                  KiB(amortisedDisk) + " disk, " + KiB(amortisedCalls) +
                      " write calls (one checkpoint per " + Fixed(changesPerCheckpoint, 0) +
                      " changes)",
                  sqliteText, ratios(amortisedDisk, amortisedCalls), "(information)"});
}

void AddStartRows(TServerUnderTest& Server, TArticlePicker& Articles, const TPeerFloors& Peers,
                  std::vector<TRow>& Rows) {
  const std::string n = std::to_string(Articles.Codes.size());
  TLogView log(Server.DataDir());
  if (const TFill fill = FillLog(Server.Port(), Articles, log); !fill.Problem.empty()) {
    std::fprintf(stderr, "  start %s: %s\n", n.c_str(), fill.Problem.c_str());
    Rows.push_back(
        {"start " + n + " with the log at its bound", "not measured: " + fill.Problem, "", "", ""});
    return;
  }
  Server.Server().Kill();
  const uint64_t frames = log.FrameBytes();
  const uint64_t bound = log.Bound();

  struct TStarts {
    std::vector<double> WallMs, CpuMs, ResidentKB;
    bool Ok = true;
  };
  const auto starts = [&](bool WithLog) {
    TStarts result;
    for (int i = 0; i < kStarts && result.Ok; ++i) {
      std::error_code ignored;
      if (!WithLog) fs::remove(log.File(), ignored);
      result.Ok = Server.Start();
      if (!result.Ok) break;
      result.WallMs.push_back(Server.StartMs());
      result.CpuMs.push_back(static_cast<double>(Server.Server().CpuNs()) / 1e6);
      // What it holds once the start is over, the barcode history read.
      os::SleepUs(200000);
      result.ResidentKB.push_back(Server.Server().ResidentKB());
      Server.Server().Kill();
      if (WithLog && log.FrameBytes() != frames) {
        std::fprintf(stderr, "  start %s: the log changed at a start\n", n.c_str());
        result.Ok = false;
      }
    }
    return result;
  };
  const TStarts full = starts(true);
  // The same catalogue file, its log set aside.
  const fs::path aside = log.File().string() + ".floors";
  std::error_code error;
  fs::rename(log.File(), aside, error);
  const TStarts clean = starts(false);
  fs::remove(log.File(), error);
  fs::rename(aside, log.File(), error);
  if (!full.Ok || !clean.Ok) {
    Rows.push_back(
        {"start " + n + " with the log at its bound", "not measured: a start failed", "", "", ""});
    return;
  }
  const double fullMs = Median(full.WallMs), cleanMs = Median(clean.WallMs);
  const double fullCpu = Median(full.CpuMs), cleanCpu = Median(clean.CpuMs);
  const double fileMB = static_cast<double>(log.CatalogueBytes()) / 1048576;
  Rows.push_back({"start " + n + ", log at its bound (" + MiB(frames) + " of frames, bound " +
                      MiB(bound) + "), to \"Server en ecoute\"",
                  Ms(fullMs) + " wall, " + Ms(fullCpu) + " CPU",
                  "start without a log: " + Ms(cleanMs) + " wall, " + Ms(cleanCpu) + " CPU",
                  Ratio(fullMs / cleanMs) + " wall, " + Ratio(fullCpu / cleanCpu) + " CPU",
                  "(information)"});
  const std::string pugi = "pugixml parse, fresh process: " + Ms(Peers.PugiCpuMs) + " CPU, " +
                           Ms(Peers.PugiWallMs) + " wall";
  Rows.push_back(
      {"start " + n + " without a log, load", Ms(cleanCpu) + " CPU, " + Ms(cleanMs) + " wall", pugi,
       Ratio(cleanCpu / Peers.PugiCpuMs) + " CPU, " + Ratio(cleanMs / Peers.PugiWallMs) + " wall",
       "(information)"});
  Rows.push_back(
      {"start " + n + " with the log at its bound, load and replay",
       Ms(fullCpu) + " CPU, " + Ms(fullMs) + " wall", pugi,
       Ratio(fullCpu / Peers.PugiCpuMs) + " CPU, " + Ratio(fullMs / Peers.PugiWallMs) + " wall",
       "(information)"});
  const double fullMiB = Median(full.ResidentKB) / 1024, cleanMiB = Median(clean.ResidentKB) / 1024;
  Rows.push_back({"server memory after the start " + n,
                  Fixed(fullMiB, 1) + " MiB resident with the log at its bound, " +
                      Fixed(cleanMiB, 1) + " MiB without",
                  "the file: " + Fixed(fileMB, 1) + " MiB",
                  Ratio(fullMiB / fileMB) + ", " + Ratio(cleanMiB / fileMB), "(information)"});
}

}  // namespace vorelan::floors
