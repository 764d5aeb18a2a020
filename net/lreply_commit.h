// Replies that wait for their changes to be durable: the reply of a request
// that changed the catalogue leaves only once the write-ahead log says every
// change made up to its own is on the disk ("ok" keeps meaning durable), or
// leaves as the refusal when that failed. The communicator only holds the
// replies; the log decides when they may go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "net/lreturn_path.h"

namespace vorelan {

struct TReplyCommit {
  // Whether the reply to a request with keyword TheId, just handled, must
  // wait (its command changes what must be durable).
  std::function<bool(const std::string& TheId)> MustWait;
  // What that reply waits for: the number of the last change made so far.
  std::function<uint64_t()> Ticket;
  // Called after each request handled when no other datagram waits (and
  // now and then during a burst): the changes made may go to the disk.
  std::function<void()> AfterRequests;
  // What each held request is answered instead when its changes could not
  // be made durable.
  std::string FailureReply;
  // The changes already durable when the communicator is told: a reply
  // waiting for one of them leaves at once.
  uint64_t DurableUpTo = 0;
};

// One reply waiting for its changes, and where it goes.
struct THeldReply {
  uint64_t Ticket = 0;
  std::string Reply;
  std::string Id;
  TReturnPath To;
};

// During a burst, the changes of this many requests go to the disk together
// at most, so that a burst never keeps its replies waiting for its end.
inline constexpr int CONST_REQUESTS_BEFORE_COMMIT = 64;

// The replies held for their changes, oldest first, and when the changes of
// the requests handled may go to the disk.
class TReplyHold {
 public:
  // From now on the reply to each request ACommit.MustWait names is held;
  // the changes ACommit.DurableUpTo covers are taken as durable.
  void Set(TReplyCommit ACommit);
  const TReplyCommit& Commit() const { return fCommit; }

  // The ticket the reply to TheId, just handled, waits for; 0 when it may
  // leave now.
  uint64_t TicketFor(const std::string& TheId) const;
  // Holds Reply, which takes Datagrams and Bytes of its host's share while
  // it waits. REQUIRES: its ticket is no lower than any held.
  void Hold(THeldReply Reply, size_t Datagrams, size_t Bytes);
  size_t Held() const { return fHeld.size(); }

  // One released reply: its text (the refusal when its changes could not be
  // made durable) and the room it held.
  using TSend = std::function<void(const THeldReply& Reply, const std::string& Text,
                                   size_t Datagrams, size_t Bytes)>;
  // The changes up to UpTo are durable (Durable) or could not be made so:
  // the replies held for them go to Send, in the order they were held.
  void Release(uint64_t UpTo, bool Durable, const TSend& Send);

  // One more request handled: true when a burst has handled enough that
  // its changes must go now.
  bool CountRequest() { return ++fRequestsInARow >= CONST_REQUESTS_BEFORE_COMMIT; }
  // Requests were handled since the changes last went.
  bool ChangesWaiting() const { return fRequestsInARow > 0; }
  // The changes of the requests handled go to the disk together.
  void CommitChanges();

 private:
  struct THeldRoom {
    THeldReply Reply;
    size_t Datagrams = 0;
    size_t Bytes = 0;
  };

  TReplyCommit fCommit;
  // Oldest first: their tickets never go down.
  std::deque<THeldRoom> fHeld;
  uint64_t fReleasedUpTo = 0;
  // Requests handled since their changes last went to the disk.
  int fRequestsInARow = 0;
};

}  // namespace vorelan
