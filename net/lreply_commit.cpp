/*
 * Keeps replies queued by rising ticket: the caller asks TicketFor, passes a reply with a non-zero
 * ticket to Hold, and Release later sends from the front up to a mark.
 */
#include "net/lreply_commit.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace vorelan {

void TReplyHold::Set(TReplyCommit ACommit) {
  fCommit = std::move(ACommit);
  fReleasedUpTo = std::max(fReleasedUpTo, fCommit.DurableUpTo);
}

uint64_t TReplyHold::TicketFor(const std::string& TheId) const {
  const uint64_t ticket =
      fCommit.MustWait && fCommit.MustWait(TheId) && fCommit.Ticket ? fCommit.Ticket() : 0;
  return ticket <= fReleasedUpTo ? 0 : ticket;
}

void TReplyHold::Hold(THeldReply Reply, size_t Datagrams, size_t Bytes) {
  assert(fHeld.empty() || fHeld.back().Reply.Ticket <= Reply.Ticket);
  fHeld.push_back({std::move(Reply), Datagrams, Bytes});
}

void TReplyHold::Release(uint64_t UpTo, bool Durable, const TSend& Send) {
  // Raised before the loop, so that a request handled inside Send already gets 0 from TicketFor
  // for a ticket up to UpTo.
  fReleasedUpTo = std::max(fReleasedUpTo, UpTo);
  // Send may hold more replies (a request handled as a datagram leaves):
  // each is taken off before it is sent.
  while (!fHeld.empty() && fHeld.front().Reply.Ticket <= UpTo) {
    const THeldRoom held = std::move(fHeld.front());
    fHeld.pop_front();
    Send(held.Reply, Durable ? held.Reply.Reply : fCommit.FailureReply, held.Datagrams, held.Bytes);
  }
}

void TReplyHold::CommitChanges() {
  // Reset first, so that a request counted while AfterRequests runs belongs to the next commit.
  fRequestsInARow = 0;
  if (fCommit.AfterRequests) fCommit.AfterRequests();
}

}  // namespace vorelan
