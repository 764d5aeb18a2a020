#include "net/lsend_queue.h"

#include <cassert>

namespace vorelan {

size_t TSendQueue::QueuedSize(const std::string& Text, const std::string& LocalAddress) {
  return sizeof(TQueued) + Text.size() + LocalAddress.size();
}

size_t TSendQueue::Destinations() const {
  size_t count = 0;
  for (const auto& [address, waiting] : fAddresses) count += waiting.Ports.size();
  return count;
}

size_t TSendQueue::DatagramsFor(const std::string& Address, uint16_t Port) const {
  const auto it = fAddresses.find(Address);
  if (it == fAddresses.end()) return 0;
  const auto port = it->second.Ports.find(Port);
  return port == it->second.Ports.end() ? 0 : port->second.size();
}

size_t TSendQueue::DatagramsForAddress(const std::string& Address) const {
  const auto it = fAddresses.find(Address);
  return it == fAddresses.end() ? 0 : it->second.Datagrams;
}

size_t TSendQueue::BytesForAddress(const std::string& Address) const {
  const auto it = fAddresses.find(Address);
  return it == fAddresses.end() ? 0 : it->second.Bytes;
}

size_t TSendQueue::HeldDatagramsForAddress(const std::string& Address) const {
  const auto it = fAddresses.find(Address);
  return it == fAddresses.end() ? 0 : it->second.HeldDatagrams;
}

TSendQueue::TRoom TSendQueue::RoomOf(const TAddress* Waiting) const {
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
  const size_t waiting = fAddresses.size() + (Waiting ? 0 : 1);
  return bytes < fLimits.MaxBytes / waiting ? TRoom::Room : TRoom::QueueFull;
}

bool TSendQueue::HasRoom(const std::string& Address) const {
  const auto it = fAddresses.find(Address);
  return RoomOf(it == fAddresses.end() ? nullptr : &it->second) == TRoom::Room;
}

void TSendQueue::Hold(const std::string& Address, size_t Datagrams, size_t Bytes) {
  TAddress& waiting = fAddresses[Address];
  waiting.HeldDatagrams += Datagrams;
  waiting.HeldBytes += Bytes;
  fHeldDatagrams += Datagrams;
  fHeldBytes += Bytes;
}

void TSendQueue::Unhold(const std::string& Address, size_t Datagrams, size_t Bytes) {
  const auto it = fAddresses.find(Address);
  // Only what was held is given back.
  assert(it != fAddresses.end() && it->second.HeldDatagrams >= Datagrams &&
         it->second.HeldBytes >= Bytes);
  if (it == fAddresses.end()) return;
  it->second.HeldDatagrams -= Datagrams;
  it->second.HeldBytes -= Bytes;
  fHeldDatagrams -= Datagrams;
  fHeldBytes -= Bytes;
  ForgetIfDrained(it);
}

void TSendQueue::ForgetIfDrained(std::unordered_map<std::string, TAddress>::iterator It) {
  const TAddress& waiting = It->second;
  if (!waiting.Turns.empty() || waiting.HeldDatagrams > 0 || waiting.HeldBytes > 0) return;
  // A drained address has nothing left counted, and may be reported full
  // again.
  assert(waiting.Datagrams == 0 && waiting.Bytes == 0);
  fAddresses.erase(It);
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

  const auto found = fAddresses.find(Address);
  TAddress* known = found == fAddresses.end() ? nullptr : &found->second;
  if (Admission == TAdmission::IfRoom) {
    // A host with room takes one more reply whole, however long: it is
    // the communicator's to hold the host's next request back.
    const TRoom room = RoomOf(known);
    bool& reported = known ? known->FullReported : fFullReported;
    if (room == TRoom::AddressFull) {
      return Refusal(reported, TPush::AddressFull, TPush::AddressStillFull);
    }
    if (room == TRoom::QueueFull) {
      return Refusal(reported, TPush::QueueFull, TPush::QueueStillFull);
    }
  }

  TAddress& waiting = known ? *known : fAddresses[Address];
  if (waiting.Turns.empty()) fTurns.push_back(Address);
  std::deque<TQueued>& port = waiting.Ports[Port];
  if (port.empty()) waiting.Turns.push_back(Port);
  for (std::string& d : Datagrams) port.push_back({std::move(d), LocalAddress});
  waiting.Datagrams += Datagrams.size();
  waiting.Bytes += bytes;
  fDatagrams += Datagrams.size();
  fBytes += bytes;
  // The address's counts are part of the queue's, which goes past twice the
  // shared bound by one reply at most: no address has room once it has.
  assert(waiting.Datagrams <= fDatagrams && waiting.Bytes <= fBytes);
  assert(Admission != TAdmission::IfRoom || fBytes + fHeldBytes - bytes < 2 * fLimits.MaxBytes);
  return TPush::Queued;
}

TOutgoingDatagram TSendQueue::Pop() {
  if (fTurns.empty()) return {};
  const auto it = fAddresses.find(fTurns.front());
  fTurns.pop_front();
  TAddress& waiting = it->second;
  const uint16_t port = waiting.Turns.front();
  waiting.Turns.pop_front();
  const auto portIt = waiting.Ports.find(port);
  std::deque<TQueued>& datagrams = portIt->second;

  const size_t size = QueuedSize(datagrams.front().Text, datagrams.front().LocalAddress);
  TOutgoingDatagram next{std::move(datagrams.front().Text),
                         {it->first, port, std::move(datagrams.front().LocalAddress)}};
  datagrams.pop_front();
  // Each datagram was counted once, with this same size, when it was queued.
  assert(waiting.Datagrams > 0 && waiting.Bytes >= size);
  assert(fDatagrams >= waiting.Datagrams && fBytes >= waiting.Bytes);
  --waiting.Datagrams;
  waiting.Bytes -= size;
  --fDatagrams;
  fBytes -= size;

  // A port, or an address, that has drained is forgotten (an address with
  // replies still held is kept out of the turns); one with more goes to the
  // back of its turns.
  if (datagrams.empty()) {
    waiting.Ports.erase(portIt);
  } else {
    waiting.Turns.push_back(port);
  }
  if (waiting.Turns.empty()) {
    ForgetIfDrained(it);
  } else {
    assert(waiting.Datagrams >= waiting.Turns.size());
    fTurns.push_back(it->first);
  }
  // A drained queue has nothing left counted.
  assert(!fTurns.empty() || (fDatagrams == 0 && fBytes == 0));
  if (fTurns.empty()) fFullReported = false;
  return next;
}

}  // namespace vorelan
