// The replies waiting to leave: one queue per destination (address and port),
// taken in turn, so that a client that asks for much, or never reads, only
// ever waits behind itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorelan {

// The most datagrams one destination may have waiting. A whole grid of a
// large catalogue (100,000 articles leave as about 280 parts) and the small
// replies behind it fit; a client that asks for grids faster than it reads
// them only drops its own newest replies. A reply to a destination with
// nothing waiting is always taken, however long.
inline constexpr size_t CONST_MAX_DATAGRAMS_PER_DESTINATION = 512;
// The bytes all destinations together may have waiting: the last resort
// against many destinations at once.
inline constexpr size_t CONST_MAX_SEND_QUEUE_BYTES = size_t{64} << 20;

// One datagram waiting to leave, with the client it goes to.
struct TOutgoingDatagram {
  std::string Text;
  std::string Address;
  uint16_t Port = 0;
};

class TSendQueue {
 public:
  enum class TPush {
    Queued,
    DestinationFull,       // dropped: the destination has too much waiting
    DestinationStillFull,  // dropped again, before that destination drained
    QueueFull,             // dropped: all destinations hold too many bytes
    QueueStillFull,        // dropped again, before the whole queue drained
  };

  // Queues the datagrams of one reply to Address:Port after that
  // destination's earlier ones, all of them or none.
  TPush Push(std::vector<std::string> Datagrams, const std::string& Address, uint16_t Port);
  // The first datagram of the destination whose turn it is; that destination
  // then goes to the back of the turns. Empty Text when nothing waits.
  TOutgoingDatagram Pop();

  bool Empty() const { return fTurns.empty(); }
  size_t Datagrams() const { return fDatagrams; }
  size_t Bytes() const { return fBytes; }
  // Destinations with something waiting.
  size_t Destinations() const { return fTurns.size(); }
  size_t DatagramsFor(const std::string& Address, uint16_t Port) const;

  void SetLimits(size_t MaxDatagramsPerDestination, size_t MaxBytes);

 private:
  struct TDestination {
    std::string Address;
    uint16_t Port = 0;
    std::deque<std::string> Datagrams;
    bool FullReported = false;
  };

  std::unordered_map<std::string, TDestination> fDestinations;
  // The keys of the destinations with something waiting, next turn first.
  std::deque<std::string> fTurns;
  size_t fDatagrams = 0;
  size_t fBytes = 0;
  bool fFullReported = false;
  size_t fMaxPerDestination = CONST_MAX_DATAGRAMS_PER_DESTINATION;
  size_t fMaxBytes = CONST_MAX_SEND_QUEUE_BYTES;
};

}  // namespace vorelan
