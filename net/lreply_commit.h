// Replies that wait for their changes to be durable: the reply of a request
// that changed the catalogue leaves only once the write-ahead log says every
// change made up to its own is on the disk ("ok" keeps meaning durable), or
// leaves as the refusal when that failed. The communicator only holds the
// replies; the log decides when they may go.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
  std::string Address;
  uint16_t Port = 0;
  std::string LocalAddress;
};

}  // namespace vorelan
