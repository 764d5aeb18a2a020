// The store's figures against their floors, in one run: the disk (one write
// + fsync of the same bytes, and the atomic replacement: temporary file,
// fsync, rename, folder sync), pugixml's own parse of the file, and SQLite
// holding the same articles (an indexed look-up of the seven fields of
// INFOARTICLE, group_concat building each grid's text; and, in a database
// file in WAL mode with synchronous=FULL, the durable update of one
// article's row). Each figure is a ratio against its floor measured in the
// same run, since this machine is shared and noisy.
//
// A change is durable once its frame of the write-ahead log is synced; the
// catalogue file is written by checkpoints. So the edit is measured made
// durable (handler, frame, append and sync), and the checkpoint against the
// disk's floors, as the whole-file save it is.
//
// Load, resident memory and the checkpoint at exit need a fresh process: the
// program runs itself again in a child mode for each of them. Last, the real
// server is started on the same catalogue for the request path's floors and
// its durability's (bench/floors_network.cpp, bench/floors_durability.cpp).
//
//   floors [ARTICLE_COUNT...]      (default: 10000 100000; 1000000 takes
//                                   a few minutes, 3 GB of memory and 2 GB
//                                   of /tmp)
//   floors --network ARTICLE_COUNT  (the request path's rows only)
//   floors --profile DIR COUNT update|grid|orvine   (one handler, for a profiler)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "app/server/vorelan_server_unit.h"
#include "bench/bench_os.h"
#include "bench/floors_network.h"
#include "bench/floors_sqlite_durable.h"
#include "log/ltrace_unit.h"
#include "platform/disk_writer.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/fake_platform.h"

namespace vorelan::floors {
namespace {

namespace fs = std::filesystem;

// --- Clocks ------------------------------------------------------------------

using os::CpuNs;
using os::WallNs;

struct TCost {
  double CpuMs = 0;
  double WallMs = 0;
};

// The step of the processor-time clock: a few ns on Linux, the scheduler's
// tick (10 to 16 ms) on Windows.
int64_t CpuStepNs() {
  const int64_t start = CpuNs();
  int64_t now = start;
  while (now == start) now = CpuNs();
  return now - start;
}

// Median of each clock over Runs calls of Work. Where the processor-time
// clock moves in ticks, each sample repeats Work until it spans some twenty
// of them, and gives the cost of one call.
TCost Measure(int Runs, const std::function<void()>& Work) {
  int repeats = 1;
  const int64_t step = CpuStepNs();
  if (step > 1000000) {
    const int64_t w0 = WallNs();
    Work();
    const int64_t once = std::max<int64_t>(WallNs() - w0, 1);
    repeats = static_cast<int>(std::clamp<int64_t>(20 * step / once + 1, 1, 1000));
  }
  std::vector<double> cpu, wall;
  for (int i = 0; i < Runs; ++i) {
    const int64_t c0 = CpuNs(), w0 = WallNs();
    for (int r = 0; r < repeats; ++r) Work();
    cpu.push_back(static_cast<double>(CpuNs() - c0) / 1e6 / repeats);
    wall.push_back(static_cast<double>(WallNs() - w0) / 1e6 / repeats);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return {median(cpu), median(wall)};
}

std::string ReadFile(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Die(const std::string& What) {
  std::fprintf(stderr, "floors: %s\n", What.c_str());
  std::exit(1);
}

// --- The disk's floors: os::WriteAndSync and os::ReplaceAtomically ------------

// --- SQLite holding the same articles ------------------------------------------

class TSqlite {
 public:
  explicit TSqlite(const std::string& CatalogueFile) {
    if (sqlite3_open(":memory:", &fDb) != SQLITE_OK) Die("sqlite3_open");
    Exec(
        "CREATE TABLE articles(code TEXT, designation TEXT, prix_achat TEXT, prix_vente TEXT, "
        "coeff TEXT, poids TEXT, code_barre TEXT, depuis_un_an TEXT)");
    InsertArticles(fDb, CatalogueFile);
    Exec("CREATE INDEX articles_code ON articles(code)");
    fInfo = Prepare(
        "SELECT code, designation, prix_achat, prix_vente, coeff, poids, code_barre FROM articles "
        "WHERE code = ?");
  }
  ~TSqlite() {
    sqlite3_finalize(fInfo);
    sqlite3_close(fDb);
  }

  // The seven fields of one article, joined as INFOARTICLE answers them.
  std::string Info(const std::string& Code) {
    sqlite3_bind_text(fInfo, 1, Code.data(), int(Code.size()), SQLITE_STATIC);
    std::string reply;
    if (sqlite3_step(fInfo) == SQLITE_ROW) {
      for (int i = 0; i < 7; ++i) {
        if (i > 0) reply += ';';
        reply += reinterpret_cast<const char*>(sqlite3_column_text(fInfo, i));
      }
    }
    sqlite3_reset(fInfo);
    return reply;
  }

  // The text one group_concat query builds.
  std::string Text(const std::string& Sql) {
    sqlite3_stmt* s = Prepare(Sql);
    std::string text;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
      text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return text;
  }

 private:
  void Exec(const std::string& Sql) {
    char* error = nullptr;
    if (sqlite3_exec(fDb, Sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) Die(error);
  }
  sqlite3_stmt* Prepare(const std::string& Sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(fDb, Sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      Die(sqlite3_errmsg(fDb));
    return s;
  }

  sqlite3* fDb = nullptr;
  sqlite3_stmt* fInfo = nullptr;
};

// The grids' columns in SQL: a designation cut to 53 characters and "..".
constexpr const char* kCut =
    "(CASE WHEN length(designation) > 53 THEN substr(designation, 1, 53) || '..' "
    "ELSE designation END)";

struct TGrid {
  const char* Keyword;
  std::string Sql;
  std::function<std::string(TArticles_Form&)> Handler;
};

std::vector<TGrid> Grids() {
  auto concat = [](const std::string& Row) {
    return "SELECT group_concat(" + Row + ", ';') FROM (SELECT * FROM articles ORDER BY rowid)";
  };
  return {
      {"GRILLEARTICLES",
       concat("code || ';' || " + std::string(kCut) + " || ';' || prix_achat || ';' || prix_vente"),
       [](TArticles_Form& F) { return F.BuildGrilleArticles("10.0.0.1"); }},
      {"GRILLEARTICLESTELSUN",
       concat("code || ';' || " + std::string(kCut) + " || ';' || code_barre"),
       [](TArticles_Form& F) { return F.BuildGrilleArticlesPourProd("10.0.0.2"); }},
      {"GRILLEARTICLESORVINE", concat("code || ';' || depuis_un_an || ';' || prix_vente"),
       [](TArticles_Form& F) { return F.BuildGrilleArticlesPourOrvine("10.0.0.3"); }},
      {"GRILLEARTICLESSITE", concat("code || ';' || designation || ';' || prix_vente"),
       [](TArticles_Form& F) { return F.BuildGrilleArticlesPourSite("10.0.0.4"); }},
      {"GRILLEARTICLESPOUREXTRACTEUR",
       concat("code || ';' || prix_achat || ';' || " + std::string(kCut)),
       [](TArticles_Form& F) { return F.BuildGrilleArticlesPourExtracteur(); }},
  };
}

// --- A started main window, as the server runs it -------------------------------

// A working directory holding Data/ with the settings and a generated
// catalogue; removed when it goes.
class TDataDir {
 public:
  TDataDir(int ArticleCount)
      : fDir(fs::temp_directory_path() / ("vorelan-floors-" + std::to_string(os::ProcessId()) +
                                          "-" + std::to_string(ArticleCount))) {
    fs::create_directories(fDir / "Data");
    std::ofstream(fDir / "Data/Parametres.ini", std::ios::binary)
        << "[general]\r\nArticlesServerPort=0\r\n";
    testing::TCatalogueGenerator generator;
    generator.WriteFile(Catalogue(), ArticleCount);
    Codes = generator.Codes(ArticleCount);
  }
  ~TDataDir() {
    std::error_code ignored;
    fs::remove_all(fDir, ignored);
  }
  std::string Dir() const { return fDir.string(); }
  std::string Catalogue() const { return (fDir / "Data/Articles.xml").string(); }
  std::vector<std::string> Codes;

 private:
  fs::path fDir;
};

// The main window started on Dir. Its disk writer runs the log's appends
// and the checkpoints' writes on this thread, when told (Writer.RunAll()):
// what the server's writer thread does is then measured here.
class TWindow {
 public:
  explicit TWindow(const std::string& Dir) {
    std::error_code error;
    fs::current_path(Dir, error);
    if (error) Die("chdir " + Dir);
    M->SetErrorBoxHook([this](const std::string&) { ++Errors; });
    Form = std::make_unique<TArticles_Form>(&fUdp, fTimers, &Writer);
    std::string reason;
    if (!Form->FormCreate(reason)) Die("cannot start: " + reason);
  }
  TManualDiskWriter Writer;
  std::unique_ptr<TArticles_Form> Form;
  int Errors = 0;

  // One edit made durable: the handler, its frame, the append and the sync.
  void DurableEdit(const std::string& Request) {
    Form->UpdateArticle(Request);
    Form->EndOfChange();
    Writer.RunAll();
  }

 private:
  testing::FakeUDPComponent fUdp;
  testing::FakeTimerFactory fTimers;
};

std::string UpdateRequest(const std::vector<std::string>& Codes, int Step) {
  return Codes[size_t(Step * 7919) % Codes.size()] + ";ARTICLE MODIFIE " + std::to_string(Step) +
         ";1.5;3,2;2;0,1;3401234567890";
}

// SQLite's durable update of one article's row, in a database file beside
// the catalogue (removed once measured).
TSqliteDurableFloor SqliteDurableFloor(const TDataDir& Data) {
  const std::string file = Data.Dir() + "/Data/floors-sqlite.db";
  TSqliteDurableFloor floor;
  {
    TSqliteDurable database(Data.Catalogue(), file);
    floor = MeasureSqliteDurable(database, Data.Codes, 1000);
  }
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file + suffix, ignored);
  return floor;
}

// --- Child modes (a fresh process each) -----------------------------------------

// Prints "cpu_ms wall_ms rss_kb".
int ChildPugiParse(const std::string& File) {
  const int64_t c0 = CpuNs(), w0 = WallNs();
  pugi::xml_document doc;
  if (!doc.load_file(File.c_str())) return 1;
  std::printf("%f %f %f\n", static_cast<double>(CpuNs() - c0) / 1e6,
              static_cast<double>(WallNs() - w0) / 1e6, os::ResidentKB());
  std::fflush(stdout);
  std::_Exit(0);  // the figure is the parse, not the teardown
}

int ChildStoreLoad(const std::string& File) {
  const double rssBefore = os::ResidentKB();
  const int64_t c0 = CpuNs(), w0 = WallNs();
  std::string reason;
  std::unique_ptr<TXMLDBManager> store = TXMLDBManager::Create(File, reason);
  if (!store) return 1;
  std::printf("%f %f %f %f\n", static_cast<double>(CpuNs() - c0) / 1e6,
              static_cast<double>(WallNs() - w0) / 1e6, os::ResidentKB(), rssBefore);
  std::fflush(stdout);
  std::_Exit(0);  // leaving the store as it is: destroying it would save
}

// A server whose log holds changes the file lacks (an edit made durable,
// then a stats update) is stopped the way SIGTERM stops it: the window
// closes (the last change made durable, then the checkpoint), the catalogue
// is left to the process exit as the server leaves it, the window goes, the
// process exits. Prints the instant and CPU time at which the stop began;
// the parent takes the end when the process is gone.
int ChildExitSave(const std::string& Dir, int ArticleCount) {
  std::vector<std::string> codes = testing::TCatalogueGenerator().Codes(ArticleCount);
  auto window = std::make_unique<TWindow>(Dir);
  window->DurableEdit(UpdateRequest(codes, 1));
  window->Form->UpdateStatsArticles(codes[codes.size() / 3] + ";1;2;3;4");
  std::printf("\nstop-began %lld %lld\n", static_cast<long long>(WallNs()),
              static_cast<long long>(CpuNs()));
  std::fflush(stdout);
  window->Form->FormClose();
  window->Form->LeaveCatalogueToExit();
  window.reset();
  return 0;
}

// For a profiler: one handler ("update": an edit made durable, "grid" or
// "orvine") run ROUNDS times (20 unless the environment says) on the
// catalogue of Dir.
int ChildProfile(const std::string& Dir, int ArticleCount, const std::string& What) {
  std::vector<std::string> codes = testing::TCatalogueGenerator().Codes(ArticleCount);
  TWindow window(Dir);
  window.DurableEdit(UpdateRequest(codes, 0));
  const int rounds = std::getenv("ROUNDS") ? std::atoi(std::getenv("ROUNDS")) : 20;
  const int64_t c0 = CpuNs();
  for (int i = 1; i <= rounds; ++i) {
    if (What == "update") window.DurableEdit(UpdateRequest(codes, i));
    if (What == "grid") window.Form->BuildGrilleArticles("10.0.0.1");
    if (What == "orvine") window.Form->BuildGrilleArticlesPourOrvine("10.0.0.1");
    window.Form->Button2Click();
  }
  std::fprintf(stderr, "%s: %.2f ms CPU each\n", What.c_str(),
               static_cast<double>(CpuNs() - c0) / 1e6 / rounds);
  std::_Exit(0);
}

// Runs this program in a child mode; gives its output, its CPU time and the
// instant it ended.
os::TChildRun RunChild(const std::vector<std::string>& Args) {
  os::TChildRun run = os::RunSelf(Args);
  if (!run.Ok) Die("child failed: " + Args[0]);
  return run;
}

// --- The table -----------------------------------------------------------------

void RunFor(int ArticleCount, std::vector<TRow>& Rows) {
  const bool big = ArticleCount >= 50000;
  const int saveRuns = big ? 5 : 9;
  const std::string n = std::to_string(ArticleCount);
  TDataDir data(ArticleCount);
  const std::string bytes = ReadFile(data.Catalogue());
  const double fileMB = static_cast<double>(bytes.size()) / 1048576.0;
  std::fprintf(stderr, "%s articles: catalogue of %.1f MiB\n", n.c_str(), fileMB);

  // The disk.
  const std::string scratch = data.Dir() + "/Data/floor.xml";
  const TCost writeSync = Measure(saveRuns, [&] { os::WriteAndSync(scratch, bytes); });
  const TCost atomic = Measure(saveRuns, [&] { os::ReplaceAtomically(scratch, bytes); });
  fs::remove(scratch);

  // Fresh processes: pugixml's parse, the store's load and its memory.
  // The machine's two cores are shared: wall times of a load wait for the
  // processor as much as they work, so the load is compared on CPU time.
  std::vector<double> pugiCpu, pugiWall, loadCpu, loadWall, rssKB, rssBeforeKB;
  for (int i = 0; i < 5; ++i) {
    double cpu, wall, rss, rssBefore = 0;
    std::sscanf(RunChild({"--pugi-parse", data.Catalogue()}).Output.c_str(), "%lf %lf %lf", &cpu,
                &wall, &rss);
    pugiCpu.push_back(cpu);
    pugiWall.push_back(wall);
    std::sscanf(RunChild({"--store-load", data.Catalogue()}).Output.c_str(), "%lf %lf %lf %lf",
                &cpu, &wall, &rss, &rssBefore);
    rssBeforeKB.push_back(rssBefore);
    loadCpu.push_back(cpu);
    loadWall.push_back(wall);
    rssKB.push_back(rss);
  }
  for (auto* v : {&pugiCpu, &pugiWall, &loadCpu, &loadWall, &rssKB})
    std::sort(v->begin(), v->end());
  const double rssMB = rssKB[2] / 1024;

  // SQLite, in memory for the reads, in a file for the durable update.
  const TSqliteDurableFloor sqliteDurable = SqliteDurableFloor(data);
  TSqlite sqlite(data.Catalogue());
  const int lookups = big ? 20000 : 5000;
  std::vector<std::string> lookupCodes;
  for (int i = 0; i < lookups; ++i)
    lookupCodes.push_back(data.Codes[size_t(i) * 7919 % data.Codes.size()]);
  const TCost sqliteInfo = Measure(3, [&] {
    for (const std::string& code : lookupCodes) sqlite.Info(code);
  });

  // The handlers, on a started window.
  const std::string home = fs::current_path().string();
  {
    TWindow window(data.Dir());
    TArticles_Form& form = *window.Form;
    std::string infoCheck;
    const TCost info = Measure(3, [&] {
      for (const std::string& code : lookupCodes) form.BuildArticleInfo(code);
    });
    if (form.BuildArticleInfo(lookupCodes[7]) != sqlite.Info(lookupCodes[7]))
      std::fprintf(stderr, "  INFOARTICLE differs from SQLite's fields!\n");
    Rows.push_back({"INFOARTICLE " + n, Us(info.CpuMs * 1000 / lookups),
                    "SQLite indexed look-up: " + Us(sqliteInfo.CpuMs * 1000 / lookups),
                    Ratio(info.CpuMs / sqliteInfo.CpuMs), "<= 2"});

    for (const TGrid& grid : Grids()) {
      const int runs = big ? 5 : 11;
      std::string mine, theirs;
      const TCost handler = Measure(runs, [&] {
        mine = grid.Handler(form);
        form.Button2Click();
      });
      const TCost peer = Measure(runs, [&] { theirs = sqlite.Text(grid.Sql); });
      if (mine != theirs) std::fprintf(stderr, "  %s differs from SQLite's text!\n", grid.Keyword);
      Rows.push_back({std::string(grid.Keyword) + " " + n, Ms(handler.CpuMs) + " CPU",
                      "SQLite group_concat: " + Ms(peer.CpuMs), Ratio(handler.CpuMs / peer.CpuMs),
                      "<= 0.5"});
    }

    int step = 0;
    const int64_t firstStart = WallNs();
    window.DurableEdit(UpdateRequest(data.Codes, step++));
    const TCost first = {0, static_cast<double>(WallNs() - firstStart) / 1e6};
    const TCost update =
        Measure(51, [&] { window.DurableEdit(UpdateRequest(data.Codes, step++)); });
    // The whole file written anew here and now, as the log's bound, its age
    // or the stop has it written (the server walks it in steps between
    // requests: bench/floors_durability.cpp measures that one).
    const TCost checkpoint = Measure(saveRuns, [&] {
      window.DurableEdit(UpdateRequest(data.Codes, step++));
      if (!form.SaveCatalogue()) Die("the checkpoint failed");
    });
    const std::string sqliteText = "SQLite WAL, synchronous=FULL, one UPDATE: ";
    Rows.push_back({"UPDATEARTICLE " + n + " made durable (CPU)", Ms(update.CpuMs),
                    sqliteText + Ms(sqliteDurable.CpuMs) + " CPU",
                    Ratio(update.CpuMs / sqliteDurable.CpuMs), "(information)"});
    Rows.push_back({"UPDATEARTICLE " + n + " made durable (wall)", Ms(update.WallMs),
                    sqliteText + Ms(sqliteDurable.WallMs) + " wall",
                    Ratio(update.WallMs / sqliteDurable.WallMs), "(information)"});
    Rows.push_back({"UPDATEARTICLE " + n + " made durable, first after load (wall)",
                    Ms(first.WallMs), sqliteText + Ms(sqliteDurable.WallMs) + " wall",
                    Ratio(first.WallMs / sqliteDurable.WallMs), "(information)"});
    Rows.push_back({"checkpoint " + n + " (CPU)", Ms(checkpoint.CpuMs),
                    "write + fsync: " + Ms(writeSync.CpuMs),
                    Ratio(checkpoint.CpuMs / writeSync.CpuMs), "<= 3"});
    Rows.push_back({"checkpoint " + n + " (wall)", Ms(checkpoint.WallMs),
                    "temp + fsync + rename + folder sync: " + Ms(atomic.WallMs),
                    Ratio(checkpoint.WallMs / atomic.WallMs), "<= 1.5"});
    if (window.Errors != 0) std::fprintf(stderr, "  %d errors reported\n", window.Errors);
    // The file holds every change and the log none, for what follows.
    form.FormClose();
  }
  std::error_code error;
  fs::current_path(home, error);
  if (error) Die("chdir back");

  // The checkpoint at exit, in a fresh process each time.
  std::vector<double> exitWall, exitCpu;
  for (int i = 0; i < 3; ++i) {
    const os::TChildRun run = RunChild({"--exit-save", data.Dir(), n});
    long long startWall = 0, startCpu = 0;
    const size_t at = run.Output.find("stop-began ");
    if (at == std::string::npos) Die("the exit child printed no start");
    std::sscanf(run.Output.c_str() + at, "stop-began %lld %lld", &startWall, &startCpu);
    exitWall.push_back(static_cast<double>(run.EndWallNs - startWall) / 1e6);
    exitCpu.push_back(run.CpuMs - static_cast<double>(startCpu) / 1e6);
  }
  std::sort(exitWall.begin(), exitWall.end());
  std::sort(exitCpu.begin(), exitCpu.end());
  // Where the system does not say a finished process's CPU time (Wine).
  const std::string exitCpuText = std::isnan(exitCpu[1]) ? "CPU n/a" : Ms(exitCpu[1]) + " CPU";
  Rows.push_back({"checkpoint at exit " + n, Ms(exitWall[1]) + " wall, " + exitCpuText,
                  "write + fsync: " + Ms(writeSync.WallMs) + " wall",
                  Ratio(exitWall[1] / writeSync.WallMs), "<= 2"});
  std::sort(rssBeforeKB.begin(), rssBeforeKB.end());
  Rows.push_back({"memory after load " + n,
                  Fixed(rssMB, 1) + " MiB resident (" + Fixed(rssBeforeKB[2] / 1024, 1) +
                      " MiB before the load)",
                  "the file: " + Fixed(fileMB, 1) + " MiB", Ratio(rssMB / fileMB), "<= 3"});
  Rows.push_back(
      {"load " + n, Ms(loadCpu[2]) + " CPU, " + Ms(loadWall[2]) + " wall",
       "pugixml parse, fresh process: " + Ms(pugiCpu[2]) + " CPU, " + Ms(pugiWall[2]) + " wall",
       Ratio(loadCpu[2] / pugiCpu[2]) + " CPU, " + Ratio(loadWall[2] / pugiWall[2]) + " wall",
       "<= 1.1"});

  TPeerFloors peers;
  peers.PugiCpuMs = pugiCpu[2];
  peers.PugiWallMs = pugiWall[2];
  peers.ReplaceWallMs = atomic.WallMs;
  peers.Sqlite = sqliteDurable;
  RunNetworkFloors(data.Dir(), data.Codes, peers, Rows);
}

int Main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--pugi-parse") return ChildPugiParse(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--store-load") return ChildStoreLoad(argv[2]);
  if (argc == 5 && std::string(argv[1]) == "--profile") {
    return ChildProfile(argv[2], std::atoi(argv[3]), argv[4]);
  }
  if (argc == 4 && std::string(argv[1]) == "--exit-save")
    return ChildExitSave(argv[2], std::atoi(argv[3]));
  if (argc == 2 && std::string(argv[1]) == "--udp-echo") os::ServeUdpEcho();
  if (argc == 3 && std::string(argv[1]) == "--network") {
    // The request path's rows only, with the floors they are set against.
    TDataDir data(std::atoi(argv[2]));
    TPeerFloors peers;
    const std::string bytes = ReadFile(data.Catalogue());
    const std::string scratch = data.Dir() + "/Data/floor.xml";
    peers.ReplaceWallMs = Measure(5, [&] { os::ReplaceAtomically(scratch, bytes); }).WallMs;
    fs::remove(scratch);
    std::vector<double> pugiCpu, pugiWall;
    for (int i = 0; i < 3; ++i) {
      double cpu = 0, wall = 0, rss = 0;
      std::sscanf(RunChild({"--pugi-parse", data.Catalogue()}).Output.c_str(), "%lf %lf %lf", &cpu,
                  &wall, &rss);
      pugiCpu.push_back(cpu);
      pugiWall.push_back(wall);
    }
    std::sort(pugiCpu.begin(), pugiCpu.end());
    std::sort(pugiWall.begin(), pugiWall.end());
    peers.PugiCpuMs = pugiCpu[1];
    peers.PugiWallMs = pugiWall[1];
    peers.Sqlite = SqliteDurableFloor(data);
    std::vector<TRow> rows;
    RunNetworkFloors(data.Dir(), data.Codes, peers, rows);
    for (const TRow& r : rows) {
      std::printf("| %s | %s | %s | %s | %s |\n", r.Work.c_str(), r.Now.c_str(),
                  r.Reference.c_str(), r.Ratio.c_str(), r.Goal.c_str());
    }
    return 0;
  }
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10000, 100000};

  std::vector<TRow> rows;
  for (int count : counts) RunFor(count, rows);
  std::printf("| work | now | reference, same catalogue, same run | ratio | goal |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const TRow& r : rows) {
    std::printf("| %s | %s | %s | %s | %s |\n", r.Work.c_str(), r.Now.c_str(), r.Reference.c_str(),
                r.Ratio.c_str(), r.Goal.c_str());
  }
  return 0;
}

}  // namespace
}  // namespace vorelan::floors

int main(int argc, char** argv) { return vorelan::floors::Main(argc, argv); }
