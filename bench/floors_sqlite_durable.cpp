/*
 * Loads a catalogue's articles into a fresh SQLite file and times single-row updates against it.
 * The constructor fills the table with durability off, empties the WAL, then switches to
 * synchronous=FULL and prepares the one UPDATE that every later call binds and steps again. The
 * measuring function drives those updates and turns clock and byte-counter differences into
 * per-update figures. Any SQLite failure checked here ends the process with status 1, so callers
 * get no error back.
 */
#include "bench/floors_sqlite_durable.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <pugixml.hpp>

#include "bench/bench_os.h"
#include "bench/floors_requests.h"

namespace vorelan::floors {
namespace {

[[noreturn]] void Die(const std::string& What) {
  std::fprintf(stderr, "floors: SQLite: %s\n", What.c_str());
  std::exit(1);
}

sqlite3_stmt* Prepare(sqlite3* Db, const char* Sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(Db, Sql, -1, &statement, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(Db));
  return statement;
}

}  // namespace

void InsertArticles(sqlite3* Db, const std::string& CatalogueFile) {
  pugi::xml_document doc;
  if (!doc.load_file(CatalogueFile.c_str())) Die("pugixml cannot read " + CatalogueFile);
  sqlite3_stmt* insert = Prepare(Db, "INSERT INTO articles VALUES(?,?,?,?,?,?,?,?)");
  const auto exec = [Db](const char* Sql) {
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(Db));
  };
  exec("BEGIN");
  for (pugi::xml_node a : doc.document_element().child("articles").children("article")) {
    // The INSERT is positional, so this order must match the columns of the CREATE TABLE below. A
    // missing element gives pugixml's empty string, stored as empty text and not NULL.
    const char* values[] = {
        a.child_value("code"),       a.child_value("designation"),
        a.child_value("prix_achat"), a.child_value("prix_vente"),
        a.child_value("coeff"),      a.child_value("poids"),
        a.child_value("code_barre"), a.child("stats").child_value("depuis_un_an")};
    for (int i = 0; i < 8; ++i) sqlite3_bind_text(insert, i + 1, values[i], -1, SQLITE_TRANSIENT);
    // A code met twice breaks the primary key and stops the program here.
    if (sqlite3_step(insert) != SQLITE_DONE) Die(std::string("insert: ") + sqlite3_errmsg(Db));
    sqlite3_reset(insert);
  }
  exec("COMMIT");
  sqlite3_finalize(insert);
}

TSqliteDurable::TSqliteDurable(const std::string& CatalogueFile, const std::string& DatabaseFile) {
  std::error_code ignored;
  // A WAL left from an earlier run must not meet the new file. Removal errors are ignored, but a
  // surviving articles table makes the CREATE TABLE below fail.
  for (const char* suffix : {"", "-wal", "-shm"})
    std::filesystem::remove(DatabaseFile + suffix, ignored);
  if (sqlite3_open(DatabaseFile.c_str(), &fDb) != SQLITE_OK) Die("cannot open " + DatabaseFile);
  Exec("PRAGMA journal_mode=WAL");
  // The load is not what is measured: it need not reach the disk.
  Exec("PRAGMA synchronous=OFF");
  Exec(
      "CREATE TABLE articles(code TEXT PRIMARY KEY, designation TEXT, prix_achat TEXT, "
      "prix_vente TEXT, coeff TEXT, poids TEXT, code_barre TEXT, depuis_un_an TEXT)");
  InsertArticles(fDb, CatalogueFile);
  // Empties the WAL of the load, so that the measured updates don't pay for copying it.
  Checkpoint();
  Exec("PRAGMA synchronous=FULL");
  fUpdate = Prepare(fDb,
                    "UPDATE articles SET designation = ?1, prix_achat = ?2, prix_vente = ?3, "
                    "coeff = ?4, poids = ?5, code_barre = ?6 WHERE code = ?7");
}

TSqliteDurable::~TSqliteDurable() {
  // The statement goes first: sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(fUpdate);
  sqlite3_close(fDb);
}

void TSqliteDurable::Update(const std::string& Code, int Step) {
  const std::string designation = "ARTICLE RAFALE " + std::to_string(Step);
  const char* values[] = {designation.c_str(), "1.5", "3,2", "2", "0,1", "3401234567890"};
  for (int i = 0; i < 6; ++i) sqlite3_bind_text(fUpdate, i + 1, values[i], -1, SQLITE_STATIC);
  // SQLITE_STATIC makes no copy: Code and designation must stay alive until the step is done.
  sqlite3_bind_text(fUpdate, 7, Code.data(), static_cast<int>(Code.size()), SQLITE_STATIC);
  if (sqlite3_step(fUpdate) != SQLITE_DONE) Die(std::string("update: ") + sqlite3_errmsg(fDb));
  // An UPDATE that matches no row still ends in SQLITE_DONE; only the change count shows it.
  if (sqlite3_changes(fDb) != 1) Die("update: no article " + Code);
  sqlite3_reset(fUpdate);
}

void TSqliteDurable::Checkpoint() { Exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

void TSqliteDurable::Exec(const std::string& Sql) {
  char* error = nullptr;
  if (sqlite3_exec(fDb, Sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    Die(Sql + ": " + (error != nullptr ? error : "?"));
  }
}

TSqliteDurableFloor MeasureSqliteDurable(TSqliteDurable& Database,
                                         const std::vector<std::string>& Codes, int Updates) {
  std::vector<double> wall;
  const os::TWritten written0 = os::Written();
  const int64_t cpu0 = os::CpuNs();
  for (int i = 0; i < Updates; ++i) {
    const int64_t w0 = os::WallNs();
    // The stride scatters the updates: with 10,000 codes, i = 1, 2, 3 take places 4729, 9458,
    // 4187. Codes must not be empty.
    Database.Update(Codes[static_cast<size_t>(i) * 104729 % Codes.size()], i);
    wall.push_back(static_cast<double>(os::WallNs() - w0) / 1e6);
  }
  // Read before the checkpoint, whose processor time is thus left out, while the bytes are read
  // after it and include it.
  const int64_t cpu = os::CpuNs() - cpu0;
  Database.Checkpoint();
  TSqliteDurableFloor floor;
  floor.Updates = Updates;
  floor.WallMs = Median(wall);
  floor.CpuMs = static_cast<double>(cpu) / 1e6 / Updates;
  const os::TWritten written = os::Written() - written0;
  floor.DiskBytesPerUpdate = static_cast<double>(written.Disk) / Updates;
  floor.CallBytesPerUpdate = static_cast<double>(written.Calls) / Updates;
  return floor;
}

}  // namespace vorelan::floors
