// The per-client update lists of the general and production grids: for each
// client address that has asked for a grid, the changes made since that
// client last asked for them.
//
// The changes are kept once, in a journal shared by every client of the list;
// a client's record only says how far it has read. So memory grows neither
// with the number of clients nor with changes multiplied by clients. Both
// are bounded: a client that falls further behind than the journal keeps is
// answered a reload (every article as an update line) instead, and records
// of clients that stop asking are removed, remembered just enough to give
// them that reload if they come back.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "log/lreport_limiter.h"

namespace vorelan {

// The client records a list keeps. A pharmacy has tens of tills and offices;
// a record costs about 150 bytes, so this is far beyond honest use and still
// small. At the bound, the client that asked least recently is removed.
inline constexpr size_t CONST_UPDATE_MAX_CLIENTS = 4096;
// A client that has not asked for this long is removed: a till that runs
// asks every few seconds, and one started again fetches its whole grid.
inline constexpr std::chrono::hours CONST_UPDATE_CLIENT_IDLE_LIMIT{24 * 7};
// The changes the journal keeps for clients that have not asked yet. A
// client further behind gets a reload, which a whole batch of price changes
// would not cause to a till that asks every few seconds.
inline constexpr size_t CONST_UPDATE_MAX_PENDING = 10000;
inline constexpr size_t CONST_UPDATE_MAX_PENDING_BYTES = size_t{4} << 20;
// Deleted codes kept for reloads (a reload lists the articles that exist;
// the deletions a client missed must still reach it).
inline constexpr size_t CONST_UPDATE_MAX_DELETIONS = 20000;
// The mark of a deletion entry: the article code, then this field.
inline constexpr const char* CONST_UPDATE_DELETED = "del";

class TGrilleUpdatesList {
 public:
  using TTimePoint = std::chrono::system_clock::time_point;
  // Every article as an update line, joined by ";" (the reload's body).
  using TAllArticles = std::function<std::string()>;

  // The reports of clients' update requests are written within AReports'
  // limits; AReports outlives the list.
  explicit TGrilleUpdatesList(TReportLimits& AReports) : fReports(AReports) {}

  // A full grid was sent to TheSrcIP: it becomes a client if it was not one
  // (from now on changes are kept for it); its pending changes are left.
  void Register(const std::string& TheSrcIP, TTimePoint Now);
  // TheSrcIP asks for its updates: the changes made since it last asked,
  // oldest first, joined by ";", and then they are no longer pending for it.
  // A new client is registered and answered "". A client whose pending
  // changes the journal no longer holds is answered the deletions it missed
  // ("code;del") followed by AllArticles().
  std::string TakeUpdates(const std::string& TheSrcIP, TTimePoint Now,
                          const TAllArticles& AllArticles);

  // Records a change for every client registered now: an update entry, or
  // the deletion of the article Code (the entry "Code;del").
  void Append(std::string Entry);
  void AppendDeletion(const std::string& Code);

  // For tests and diagnostics: the registered addresses in byte order, and
  // one client's pending entries (oldest first; empty for an unknown client
  // or one due a reload).
  std::vector<std::string> Addresses() const;
  std::vector<std::string> Pending(const std::string& TheSrcIP) const;
  bool IsRegistered(const std::string& TheSrcIP) const { return fIndex.contains(TheSrcIP); }
  size_t JournalSize() const { return fJournal.size(); }

  // The bounds above, smaller in tests.
  struct TLimits {
    size_t MaxClients = CONST_UPDATE_MAX_CLIENTS;
    std::chrono::system_clock::duration IdleLimit = CONST_UPDATE_CLIENT_IDLE_LIMIT;
    size_t MaxPending = CONST_UPDATE_MAX_PENDING;
    size_t MaxPendingBytes = CONST_UPDATE_MAX_PENDING_BYTES;
    size_t MaxDeletions = CONST_UPDATE_MAX_DELETIONS;
  };
  void SetLimits(const TLimits& Limits) { fLimits = Limits; }

 private:
  // One client: how far it has read the journal (the number of the last
  // change it was answered, or the last one made before it registered).
  struct TClient {
    std::string Address;
    uint64_t Seen = 0;
    TTimePoint LastAsked;
  };
  using TClients = std::list<TClient>;  // most recently asked first

  // The client's record, made when absent, moved to the front as the most
  // recently asked; removes the records that are stale or too many.
  TClient& Touch(const std::string& TheSrcIP, TTimePoint Now);
  void Remove(TClients::iterator Client);
  void Trim();
  uint64_t LastChange() const { return fFirstChange + fJournal.size() - 1; }

  TReportLimits& fReports;
  TLimits fLimits;
  TClients fClients;
  std::unordered_map<std::string, TClients::iterator> fIndex;
  // Removed clients: how far each had read, and the removals in order.
  struct TRemoved {
    uint64_t Seen;
    uint64_t Removal;
  };
  std::unordered_map<std::string, TRemoved> fRemoved;
  std::deque<std::pair<uint64_t, std::string>> fRemovedOrder;
  uint64_t fRemovals = 0;

  // The changes, numbered from 1; fJournal.front() is change fFirstChange.
  std::deque<std::string> fJournal;
  uint64_t fFirstChange = 1;
  size_t fJournalBytes = 0;
  // Deleted codes with their change numbers, oldest first.
  std::deque<std::pair<uint64_t, std::string>> fDeletions;
  uint64_t fDeletionsForgottenUpTo = 0;
};

}  // namespace vorelan
