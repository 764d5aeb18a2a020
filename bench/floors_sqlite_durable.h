// SQLite keeping the same articles durably: the peer of the server's durable
// change. A database file beside the catalogue, in WAL mode with
// synchronous=FULL, each UPDATE of one article's row by its primary key a
// transaction of its own, on the disk before it returns.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace vorelan::floors {

// The articles of CatalogueFile, one row each, into the table "articles" of
// Db (code, designation, prix_achat, prix_vente, coeff, poids, code_barre,
// depuis_un_an), in one transaction. Stops the program when that fails.
void InsertArticles(sqlite3* Db, const std::string& CatalogueFile);

class TSqliteDurable {
 public:
  // Loads the articles of CatalogueFile into DatabaseFile, made anew. Stops
  // the program when that fails.
  TSqliteDurable(const std::string& CatalogueFile, const std::string& DatabaseFile);
  ~TSqliteDurable();
  TSqliteDurable(const TSqliteDurable&) = delete;
  TSqliteDurable& operator=(const TSqliteDurable&) = delete;

  // The six fields of the article Code rewritten (as an UPDATEARTICLE
  // numbered Step would), committed.
  void Update(const std::string& Code, int Step);
  // What the WAL holds copied into the database, and the WAL emptied.
  void Checkpoint();

 private:
  void Exec(const std::string& Sql);

  sqlite3* fDb = nullptr;
  sqlite3_stmt* fUpdate = nullptr;
};

// Updates one at a time on articles spread over Codes: the median of each
// one's wall time, the mean processor time (the clock moves in ticks on
// Windows), and the bytes this process wrote per update over them all
// (os::TWritten), SQLite's own checkpoints included (its automatic ones,
// and one at the end).
struct TSqliteDurableFloor {
  double WallMs = 0;
  double CpuMs = 0;
  double DiskBytesPerUpdate = 0;
  double CallBytesPerUpdate = 0;
  int Updates = 0;
};
TSqliteDurableFloor MeasureSqliteDurable(TSqliteDurable& Database,
                                         const std::vector<std::string>& Codes, int Updates);

}  // namespace vorelan::floors
