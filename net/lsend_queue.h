// The replies waiting to leave, fair between client hosts: the addresses with
// something waiting take the send steps in turn, and within one address its
// ports (its client programs) take that address's steps in turn. A host that
// asks for much, from as many ports as it likes, only ever waits behind
// itself, and its share of memory is bounded so that it cannot crowd out
// another host's replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorelan {

// The most datagrams one client address may have waiting, all its ports
// together. A whole grid of a large catalogue (100,000 articles leave as
// about 260 parts) and the small replies behind it fit; a host that asks
// faster than it reads only drops its own newest replies.
inline constexpr size_t CONST_MAX_DATAGRAMS_PER_ADDRESS = 512;
// The most bytes one client address may have waiting, all its ports
// together: a quarter of the shared bound, so no one host can fill it.
inline constexpr size_t CONST_MAX_SEND_BYTES_PER_ADDRESS = size_t{16} << 20;
// The bytes all addresses together may have waiting before each is held to
// its fair share (this bound divided by the addresses with something
// waiting). Past it, a reply is taken only when its address stays within its
// share; past twice this bound, none is.
inline constexpr size_t CONST_MAX_SEND_QUEUE_BYTES = size_t{64} << 20;
static_assert(CONST_MAX_SEND_BYTES_PER_ADDRESS * 4 == CONST_MAX_SEND_QUEUE_BYTES,
              "one address may fill a quarter of the shared bound");

// One datagram waiting to leave: the client it goes to, and the local
// address its request was sent to, which the reply leaves from ("": the
// system's choice).
struct TOutgoingDatagram {
  std::string Text;
  std::string Address;
  uint16_t Port = 0;
  std::string LocalAddress;
};

struct TSendQueueLimits {
  // Per client address, over all its ports. An address with nothing waiting
  // takes any one reply, however long, that the shared bound lets in.
  size_t MaxDatagramsPerAddress = CONST_MAX_DATAGRAMS_PER_ADDRESS;
  size_t MaxBytesPerAddress = CONST_MAX_SEND_BYTES_PER_ADDRESS;
  // Shared by all addresses; the queue never holds more than twice this.
  size_t MaxBytes = CONST_MAX_SEND_QUEUE_BYTES;
};

class TSendQueue {
 public:
  enum class TPush {
    Queued,
    AddressFull,       // dropped: the address has too much waiting
    AddressStillFull,  // dropped again, before that address drained
    QueueFull,         // dropped: the shared bound is reached and the address
                       // would go past its fair share
    QueueStillFull,    // dropped again, before that address (or, for an
                       // address with nothing waiting, the queue) drained
  };

  // Queues the datagrams of one reply to Address:Port after that
  // destination's earlier ones, all of them or none, each to leave from
  // LocalAddress.
  TPush Push(std::vector<std::string> Datagrams, const std::string& Address, uint16_t Port,
             const std::string& LocalAddress = "");
  // The first datagram of the next port of the address whose turn it is;
  // that port goes to the back of its address's turns, and the address to
  // the back of the addresses' turns. Empty Text when nothing waits.
  TOutgoingDatagram Pop();

  bool Empty() const { return fTurns.empty(); }
  // What waits, counted as each datagram's holder and texts.
  size_t Datagrams() const { return fDatagrams; }
  size_t Bytes() const { return fBytes; }
  // Addresses, and address:port destinations, with something waiting.
  size_t Addresses() const { return fTurns.size(); }
  size_t Destinations() const;
  size_t DatagramsFor(const std::string& Address, uint16_t Port) const;
  size_t DatagramsForAddress(const std::string& Address) const;
  size_t BytesForAddress(const std::string& Address) const;

  void SetLimits(const TSendQueueLimits& Limits) { fLimits = Limits; }
  const TSendQueueLimits& Limits() const { return fLimits; }

  // What one waiting datagram costs in Bytes().
  static size_t QueuedSize(const std::string& Text, const std::string& LocalAddress);

 private:
  struct TQueued {
    std::string Text;
    std::string LocalAddress;
  };
  // One client address: a queue per port, the ports with something waiting
  // in turn order, and what they hold together.
  struct TAddress {
    std::unordered_map<uint16_t, std::deque<TQueued>> Ports;
    std::deque<uint16_t> Turns;
    size_t Datagrams = 0;
    size_t Bytes = 0;
    bool FullReported = false;
  };

  // Whether the shared bound lets Bytes more in for an address that holds
  // Held (and is new among the waiting addresses when IsNew).
  bool SharedBoundAdmits(size_t Held, size_t Bytes, bool IsNew) const;
  static TPush Refusal(bool& Reported, TPush First, TPush Again);

  std::unordered_map<std::string, TAddress> fAddresses;
  // The addresses with something waiting, next turn first.
  std::deque<std::string> fTurns;
  size_t fDatagrams = 0;
  size_t fBytes = 0;
  // A refusal of an address with nothing waiting, reported until the queue
  // drains.
  bool fFullReported = false;
  TSendQueueLimits fLimits;
};

}  // namespace vorelan
