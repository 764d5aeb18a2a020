// The replies waiting to leave, fair between client hosts: the addresses with
// something waiting take the send steps in turn, and within one address its
// ports (its client programs) take that address's steps in turn. A host that
// asks for much, from as many ports as it likes, only ever waits behind
// itself, and its share of memory is bounded so that it cannot crowd out
// another host's replies: once its share is full the communicator handles
// none of its requests until its replies have left. The replies held until
// their changes are durable count as waiting for their host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/lfair_turns.h"
#include "net/lreturn_path.h"

namespace vorelan {

// The datagrams one client address may have waiting, all its ports together,
// before its share is full. A whole grid of a large catalogue (100,000
// articles leave as about 260 parts) and the small replies behind it fit; a
// host that asks faster than it reads then waits for its own replies.
inline constexpr size_t CONST_MAX_DATAGRAMS_PER_ADDRESS = 512;
// The bytes one client address may have waiting, all its ports together,
// before its share is full: a quarter of the shared bound, so no one host
// can fill it.
inline constexpr size_t CONST_MAX_SEND_BYTES_PER_ADDRESS = size_t{16} << 20;
// The bytes all addresses together may have waiting before each is held to
// its fair share (this bound divided by the addresses with something
// waiting). Past it, an address has room only while it holds less than its
// share; past twice this bound, none has.
inline constexpr size_t CONST_MAX_SEND_QUEUE_BYTES = size_t{64} << 20;
static_assert(CONST_MAX_SEND_BYTES_PER_ADDRESS * 4 == CONST_MAX_SEND_QUEUE_BYTES,
              "one address may fill a quarter of the shared bound");

// One datagram waiting to leave, and where it goes.
struct TOutgoingDatagram {
  std::string Text;
  TReturnPath To;
};

struct TSendQueueLimits {
  // Per client address, over all its ports. An address under both has room
  // for one more reply, however long, that the shared bound lets in.
  size_t MaxDatagramsPerAddress = CONST_MAX_DATAGRAMS_PER_ADDRESS;
  size_t MaxBytesPerAddress = CONST_MAX_SEND_BYTES_PER_ADDRESS;
  // Shared by all addresses; what is queued and held goes past twice this
  // by one reply at most.
  size_t MaxBytes = CONST_MAX_SEND_QUEUE_BYTES;
};

class TSendQueue {
 public:
  enum class TPush {
    Queued,
    AddressFull,       // dropped: the address has too much waiting
    AddressStillFull,  // dropped again, before that address drained
    QueueFull,         // dropped: the shared bound is reached and the address
                       // is at its fair share, or twice the bound is
    QueueStillFull,    // dropped again, before that address (or, for an
                       // address with nothing waiting, the queue) drained
  };
  enum class TAdmission {
    IfRoom,       // taken when the address has room (HasRoom)
    RoomWasHeld,  // a held reply given back by Unhold: taken whatever waits
  };

  // Queues the datagrams of one reply to Address:Port after that
  // destination's earlier ones, all of them or none, each to leave from
  // LocalAddress: with IfRoom, all of them, however many, when Address has
  // room, and none otherwise.
  TPush Push(std::vector<std::string> Datagrams, const std::string& Address, uint16_t Port,
             const std::string& LocalAddress = "", TAdmission Admission = TAdmission::IfRoom);

  // Whether Address has room for one more reply: it has nothing waiting, or
  // what waits for it (queued and held, all its ports together) is under its
  // own bounds; and all addresses together are under the shared bound, or
  // under twice it with Address under its fair share.
  bool HasRoom(const std::string& Address) const;

  // A reply held elsewhere until it may leave (until its changes are
  // durable) counts as waiting for Address, in its bounds and in the shared
  // bound, until Unhold gives its room back to be pushed with RoomWasHeld.
  void Hold(const std::string& Address, size_t Datagrams, size_t Bytes);
  void Unhold(const std::string& Address, size_t Datagrams, size_t Bytes);
  // The first datagram of the next port of the address whose turn it is;
  // that port goes to the back of its address's turns, and the address to
  // the back of the addresses' turns. Empty Text when nothing waits.
  TOutgoingDatagram Pop();

  // Nothing queued (held replies may still count).
  bool Empty() const { return fTurns.Empty(); }
  // What is queued, counted as each datagram's holder and texts; the held
  // replies apart.
  size_t Datagrams() const { return fDatagrams; }
  size_t Bytes() const { return fBytes; }
  size_t HeldDatagrams() const { return fHeldDatagrams; }
  size_t HeldBytes() const { return fHeldBytes; }
  // Addresses, and address:port destinations, with something queued.
  size_t Addresses() const { return fTurns.Addresses(); }
  size_t Destinations() const { return fTurns.Destinations(); }
  size_t DatagramsFor(const std::string& Address, uint16_t Port) const;
  size_t DatagramsForAddress(const std::string& Address) const;
  size_t BytesForAddress(const std::string& Address) const;
  size_t HeldDatagramsForAddress(const std::string& Address) const;

  void SetLimits(const TSendQueueLimits& Limits) { fLimits = Limits; }
  const TSendQueueLimits& Limits() const { return fLimits; }

  // What one waiting datagram costs in Bytes().
  static size_t QueuedSize(const std::string& Text, const std::string& LocalAddress);

 private:
  struct TQueued {
    std::string Text;
    std::string LocalAddress;
  };
  // What one client address has queued, all its ports together, and the
  // replies held for it.
  struct TTally {
    size_t Datagrams = 0;
    size_t Bytes = 0;
    size_t HeldDatagrams = 0;
    size_t HeldBytes = 0;
    bool FullReported = false;
  };
  enum class TRoom { Room, AddressFull, QueueFull };

  // Whether an address (nullptr: one with nothing waiting) has room.
  TRoom RoomOf(const TTally* Waiting) const;
  static bool Drained(const TTally& Waiting);
  static TPush Refusal(bool& Reported, TPush First, TPush Again);

  // The addresses with something queued or held; the turns of those with
  // something queued.
  TFairTurns<TQueued, TTally> fTurns;
  size_t fDatagrams = 0;
  size_t fBytes = 0;
  size_t fHeldDatagrams = 0;
  size_t fHeldBytes = 0;
  // A refusal of an address with nothing waiting, reported until the queue
  // drains.
  bool fFullReported = false;
  TSendQueueLimits fLimits;
};

}  // namespace vorelan
