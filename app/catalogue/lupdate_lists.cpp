// The update journal of one grid and the clients reading it.
#include "app/catalogue/lupdate_lists.h"

#include <algorithm>

#include "log/lreport_limiter.h"

namespace vorelan {

namespace {

// Joins Entry to a reply, the entries separated by ";".
void AddEntry(std::string& Reply, const std::string& Entry) {
  if (!Reply.empty()) Reply += ';';
  Reply += Entry;
}

}  // namespace

TGrilleUpdatesList::TClient& TGrilleUpdatesList::Touch(const std::string& TheSrcIP,
                                                       TTimePoint Now) {
  // Clients that have not asked for too long go first, the oldest at the back.
  while (!fClients.empty() && Now - fClients.back().LastAsked > fLimits.IdleLimit) {
    Remove(std::prev(fClients.end()));
  }
  const auto found = fIndex.find(TheSrcIP);
  if (found != fIndex.end()) {
    fClients.splice(fClients.begin(), fClients, found->second);
  } else {
    while (!fClients.empty() && fClients.size() >= fLimits.MaxClients) {
      Remove(std::prev(fClients.end()));
    }
    // A client seen before reads on from where it had been; a new one from now.
    uint64_t seen = LastChange();
    if (const auto removed = fRemoved.find(TheSrcIP); removed != fRemoved.end()) {
      seen = removed->second.Seen;
      fRemoved.erase(removed);
    }
    fClients.push_front({TheSrcIP, seen, Now});
    fIndex[TheSrcIP] = fClients.begin();
  }
  fClients.front().LastAsked = Now;
  return fClients.front();
}

void TGrilleUpdatesList::Remove(TClients::iterator Client) {
  // Remembered by address and position only, so that it is answered what it
  // missed (or a reload) if it comes back; the oldest removals go first.
  const uint64_t removal = ++fRemovals;
  fRemoved[Client->Address] = {Client->Seen, removal};
  fRemovedOrder.emplace_back(removal, Client->Address);
  while (fRemoved.size() > fLimits.MaxClients || fRemovedOrder.size() > 2 * fLimits.MaxClients) {
    // An address that came back (and maybe went again) has a later removal
    // or none: its earlier place in the order is only skipped.
    const auto& [oldestRemoval, address] = fRemovedOrder.front();
    const auto removed = fRemoved.find(address);
    if (removed != fRemoved.end() && removed->second.Removal == oldestRemoval) {
      fRemoved.erase(removed);
    }
    fRemovedOrder.pop_front();
  }
  fIndex.erase(Client->Address);
  fClients.erase(Client);
}

void TGrilleUpdatesList::Register(const std::string& TheSrcIP, TTimePoint Now) {
  Touch(TheSrcIP, Now);
}

std::string TGrilleUpdatesList::TakeUpdates(const std::string& TheSrcIP, TTimePoint Now,
                                            const TAllArticles& AllArticles) {
  TClient& client = Touch(TheSrcIP, Now);
  const uint64_t seen = client.Seen;
  client.Seen = LastChange();
  std::string reply;
  if (seen + 1 >= fFirstChange) {
    for (uint64_t change = seen + 1; change <= LastChange(); ++change) {
      AddEntry(reply, fJournal[change - fFirstChange]);
    }
    return reply;
  }
  // Behind what the journal holds: the deletions it missed, then every
  // article as it is now (a code deleted and made again comes back after its
  // deletion).
  if (fDeletionsForgottenUpTo > seen) {
    fReports.Warning(
        "TGrilleUpdatesList.TakeUpdates: suppressions trop anciennes non transmises a :", TheSrcIP);
  }
  for (const auto& [change, code] : fDeletions) {
    if (change > seen) AddEntry(reply, code + ";" + CONST_UPDATE_DELETED);
  }
  if (AllArticles) {
    const std::string all = AllArticles();
    if (!all.empty()) AddEntry(reply, all);
  }
  return reply;
}

void TGrilleUpdatesList::Append(std::string Entry) {
  fJournalBytes += Entry.size();
  fJournal.push_back(std::move(Entry));
  Trim();
}

void TGrilleUpdatesList::AppendDeletion(const std::string& Code) {
  Append(Code + ";" + CONST_UPDATE_DELETED);
  fDeletions.emplace_back(LastChange(), Code);
  while (fDeletions.size() > fLimits.MaxDeletions) {
    fDeletionsForgottenUpTo = fDeletions.front().first;
    fDeletions.pop_front();
  }
}

void TGrilleUpdatesList::Trim() {
  while (!fJournal.empty() &&
         (fJournal.size() > fLimits.MaxPending || fJournalBytes > fLimits.MaxPendingBytes)) {
    fJournalBytes -= fJournal.front().size();
    fJournal.pop_front();
    ++fFirstChange;
  }
}

std::vector<std::string> TGrilleUpdatesList::Addresses() const {
  std::vector<std::string> addresses;
  for (const TClient& client : fClients) addresses.push_back(client.Address);
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

std::vector<std::string> TGrilleUpdatesList::Pending(const std::string& TheSrcIP) const {
  const auto found = fIndex.find(TheSrcIP);
  if (found == fIndex.end() || found->second->Seen + 1 < fFirstChange) return {};
  return {fJournal.begin() + static_cast<std::ptrdiff_t>(found->second->Seen + 1 - fFirstChange),
          fJournal.end()};
}

}  // namespace vorelan
