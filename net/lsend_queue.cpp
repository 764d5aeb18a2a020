#include "net/lsend_queue.h"

#include <cassert>
#include <utility>

namespace vorelan {

size_t TSendQueue::QueuedSize(const std::string& Text, const std::string& LocalAddress) {
  return sizeof(TQueued) + Text.size() + LocalAddress.size();
}

size_t TSendQueue::DatagramsFor(const std::string& Address, uint16_t Port) const {
  const auto* waiting = fTurns.Find(Address);
  if (!waiting) return 0;
  const auto port = waiting->Ports.find(Port);
  return port == waiting->Ports.end() ? 0 : port->second.size();
}

size_t TSendQueue::DatagramsForAddress(const std::string& Address) const {
  const auto* waiting = fTurns.Find(Address);
  return waiting ? waiting->Tally.Datagrams : 0;
}

size_t TSendQueue::BytesForAddress(const std::string& Address) const {
  const auto* waiting = fTurns.Find(Address);
  return waiting ? waiting->Tally.Bytes : 0;
}

size_t TSendQueue::HeldDatagramsForAddress(const std::string& Address) const {
  const auto* waiting = fTurns.Find(Address);
  return waiting ? waiting->Tally.HeldDatagrams : 0;
}

TSendQueue::TRoom TSendQueue::RoomOf(const TTally* Waiting) const {
  const size_t datagrams = Waiting ? Waiting->Datagrams + Waiting->HeldDatagrams : 0;
  const size_t bytes = Waiting ? Waiting->Bytes + Waiting->HeldBytes : 0;
  if (Waiting &&
      (datagrams >= fLimits.MaxDatagramsPerAddress || bytes >= fLimits.MaxBytesPerAddress)) {
    return TRoom::AddressFull;
  }
  const size_t total = fBytes + fHeldBytes;
  if (total < fLimits.MaxBytes) return TRoom::Room;
  // Past the shared bound each address is held to an equal share of it, so
  // that the hosts that filled it cannot keep the others' replies out. The
  // shares of addresses that came later are smaller, so the total could
  // still creep up: twice the bound stops everyone.
  if (total - fLimits.MaxBytes >= fLimits.MaxBytes) return TRoom::QueueFull;
  const size_t waiting = fTurns.Known() + (Waiting ? 0 : 1);
  return bytes < fLimits.MaxBytes / waiting ? TRoom::Room : TRoom::QueueFull;
}

bool TSendQueue::HasRoom(const std::string& Address) const {
  const auto* waiting = fTurns.Find(Address);
  return RoomOf(waiting ? &waiting->Tally : nullptr) == TRoom::Room;
}

void TSendQueue::Hold(const std::string& Address, size_t Datagrams, size_t Bytes) {
  TTally& waiting = fTurns.Of(Address).Tally;
  waiting.HeldDatagrams += Datagrams;
  waiting.HeldBytes += Bytes;
  fHeldDatagrams += Datagrams;
  fHeldBytes += Bytes;
}

void TSendQueue::Unhold(const std::string& Address, size_t Datagrams, size_t Bytes) {
  auto* waiting = fTurns.Find(Address);
  // Only what was held is given back.
  assert(waiting && waiting->Tally.HeldDatagrams >= Datagrams && waiting->Tally.HeldBytes >= Bytes);
  if (!waiting) return;
  waiting->Tally.HeldDatagrams -= Datagrams;
  waiting->Tally.HeldBytes -= Bytes;
  fHeldDatagrams -= Datagrams;
  fHeldBytes -= Bytes;
  if (waiting->Turns.empty() && Drained(waiting->Tally)) fTurns.Forget(Address);
}

bool TSendQueue::Drained(const TTally& Waiting) {
  if (Waiting.HeldDatagrams > 0 || Waiting.HeldBytes > 0) return false;
  // A drained address has nothing left counted, and may be reported full
  // again.
  assert(Waiting.Datagrams == 0 && Waiting.Bytes == 0);
  return true;
}

TSendQueue::TPush TSendQueue::Refusal(bool& Reported, TPush First, TPush Again) {
  const bool again = Reported;
  Reported = true;
  return again ? Again : First;
}

TSendQueue::TPush TSendQueue::Push(std::vector<std::string> Datagrams, const std::string& Address,
                                   uint16_t Port, const std::string& LocalAddress,
                                   TAdmission Admission) {
  if (Datagrams.empty()) return TPush::Queued;
  size_t bytes = 0;
  for (const std::string& d : Datagrams) bytes += QueuedSize(d, LocalAddress);

  auto* known = fTurns.Find(Address);
  if (Admission == TAdmission::IfRoom) {
    // A host with room takes one more reply whole, however long: it is
    // the communicator's to hold the host's next request back.
    const TRoom room = RoomOf(known ? &known->Tally : nullptr);
    bool& reported = known ? known->Tally.FullReported : fFullReported;
    if (room == TRoom::AddressFull) {
      return Refusal(reported, TPush::AddressFull, TPush::AddressStillFull);
    }
    if (room == TRoom::QueueFull) {
      return Refusal(reported, TPush::QueueFull, TPush::QueueStillFull);
    }
  }

  auto& waiting = known ? *known : fTurns.Of(Address);
  for (std::string& d : Datagrams)
    fTurns.Push(Address, waiting, Port, {std::move(d), LocalAddress});
  waiting.Tally.Datagrams += Datagrams.size();
  waiting.Tally.Bytes += bytes;
  fDatagrams += Datagrams.size();
  fBytes += bytes;
  // The address's counts are part of the queue's, which goes past twice the
  // shared bound by one reply at most: no address has room once it has.
  assert(waiting.Tally.Datagrams <= fDatagrams && waiting.Tally.Bytes <= fBytes);
  assert(Admission != TAdmission::IfRoom || fBytes + fHeldBytes - bytes < 2 * fLimits.MaxBytes);
  return TPush::Queued;
}

TOutgoingDatagram TSendQueue::Pop() {
  TOutgoingDatagram next;
  const auto any = [](const std::string&) { return true; };
  const auto take = [&](const std::string& Address, uint16_t Port, TQueued&& First,
                        TTally& Waiting) {
    const size_t size = QueuedSize(First.Text, First.LocalAddress);
    next = {std::move(First.Text), {Address, Port, std::move(First.LocalAddress)}};
    // Each datagram was counted once, with this same size, when it was
    // queued.
    assert(Waiting.Datagrams > 0 && Waiting.Bytes >= size);
    assert(fDatagrams >= Waiting.Datagrams && fBytes >= Waiting.Bytes);
    --Waiting.Datagrams;
    Waiting.Bytes -= size;
    --fDatagrams;
    fBytes -= size;
  };
  // A port, or an address, that has drained is forgotten; an address with
  // replies still held is kept out of the turns.
  if (!fTurns.Next(any, take, Drained)) return next;
  // A drained queue has nothing left counted.
  assert(!fTurns.Empty() || (fDatagrams == 0 && fBytes == 0));
  if (fTurns.Empty()) fFullReported = false;
  return next;
}

}  // namespace vorelan
