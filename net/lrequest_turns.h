// The requests read from the socket and not yet handled, in turns between
// client hosts as their replies are (net/lsend_queue.h): the addresses with
// requests waiting take the turns in order, and within one address its ports
// take that address's turns. A host that may not be served now (its replies
// have not left) is passed over and keeps its place, so a host that asks
// faster than it is answered only ever waits behind itself. What one host may
// have waiting is bounded; past that its requests are refused, to be dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "net/lfair_turns.h"
#include "net/lreturn_path.h"

namespace vorelan {

// The requests one client address may have waiting, all its ports together:
// far more than a client program has in flight, as many as a socket's buffer
// holds of small requests.
inline constexpr size_t CONST_MAX_REQUESTS_PER_ADDRESS = 1024;
// The bytes they may hold: a long request in parts can be megabytes.
inline constexpr size_t CONST_MAX_REQUEST_BYTES_PER_ADDRESS = size_t{16} << 20;
// The bytes all addresses together may have waiting. Past it, only an
// address with nothing waiting gets one request in; past twice it, none.
inline constexpr size_t CONST_MAX_REQUEST_BYTES = size_t{64} << 20;

// One complete request: its keyword and message, and where its reply goes.
struct TWaitingRequest {
  std::string Id;
  std::string Msg;
  TReturnPath From;
};

struct TRequestQueueLimits {
  // Per client address, over all its ports; an address with nothing waiting
  // takes any one request the shared bound lets in.
  size_t MaxRequestsPerAddress = CONST_MAX_REQUESTS_PER_ADDRESS;
  size_t MaxBytesPerAddress = CONST_MAX_REQUEST_BYTES_PER_ADDRESS;
  size_t MaxBytes = CONST_MAX_REQUEST_BYTES;
};

class TRequestTurns {
 public:
  enum class TAdd {
    Queued,
    AddressFull,  // refused: its address has too much waiting
    QueueFull,    // refused: all addresses together have
  };
  // Whether the requests of an address may be handled now.
  using TMayHandle = std::function<bool(const std::string& Address)>;

  // Queues Request behind its sender's earlier ones.
  TAdd Add(TWaitingRequest Request);
  // Takes into Request the first request of the next port of the first
  // address, in turn order, that MayHandle accepts: that port goes to the
  // back of its address's turns and the address to the back of the
  // addresses' turns; the addresses passed over keep their places. False,
  // and nothing taken, when MayHandle accepts none of the addresses waiting.
  bool Next(const TMayHandle& MayHandle, TWaitingRequest& Request);

  bool Empty() const { return fTurns.Empty(); }
  size_t Requests() const { return fRequests; }
  // What waits, counted as each request's holder and texts.
  size_t Bytes() const { return fBytes; }
  size_t Addresses() const { return fTurns.Addresses(); }
  size_t RequestsForAddress(const std::string& Address) const;
  size_t BytesForAddress(const std::string& Address) const;

  void SetLimits(const TRequestQueueLimits& Limits) { fLimits = Limits; }
  const TRequestQueueLimits& Limits() const { return fLimits; }

  // What one waiting request costs in Bytes().
  static size_t WaitingSize(const TWaitingRequest& Request);

 private:
  struct TQueued {
    std::string Id;
    std::string Msg;
    std::string LocalAddress;
  };
  // What one client address has waiting, all its ports together.
  struct TTally {
    size_t Requests = 0;
    size_t Bytes = 0;
  };

  TFairTurns<TQueued, TTally> fTurns;
  size_t fRequests = 0;
  size_t fBytes = 0;
  TRequestQueueLimits fLimits;
};

}  // namespace vorelan
