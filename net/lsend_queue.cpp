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

bool TSendQueue::SharedBoundAdmits(size_t Held, size_t Bytes, bool IsNew) const {
  if (fBytes + Bytes <= fLimits.MaxBytes) return true;
  // Past the shared bound each address is held to an equal share of it, so
  // that the hosts that filled it cannot keep the others' replies out. The
  // shares of addresses that came later are smaller, so the total could
  // still creep up: twice the bound stops everyone.
  if (fBytes + Bytes - fLimits.MaxBytes > fLimits.MaxBytes) return false;
  const size_t waiting = fTurns.size() + (IsNew ? 1 : 0);
  return Held + Bytes <= fLimits.MaxBytes / waiting;
}

TSendQueue::TPush TSendQueue::Refusal(bool& Reported, TPush First, TPush Again) {
  const bool again = Reported;
  Reported = true;
  return again ? Again : First;
}

TSendQueue::TPush TSendQueue::Push(std::vector<std::string> Datagrams, const std::string& Address,
                                   uint16_t Port, const std::string& LocalAddress) {
  if (Datagrams.empty()) return TPush::Queued;
  size_t bytes = 0;
  for (const std::string& d : Datagrams) bytes += QueuedSize(d, LocalAddress);

  const auto found = fAddresses.find(Address);
  if (found == fAddresses.end()) {
    // Nothing waiting for this host: any one reply the shared bound lets in.
    if (!SharedBoundAdmits(0, bytes, true)) {
      return Refusal(fFullReported, TPush::QueueFull, TPush::QueueStillFull);
    }
  } else {
    TAddress& waiting = found->second;
    if (waiting.Datagrams + Datagrams.size() > fLimits.MaxDatagramsPerAddress ||
        waiting.Bytes + bytes > fLimits.MaxBytesPerAddress) {
      return Refusal(waiting.FullReported, TPush::AddressFull, TPush::AddressStillFull);
    }
    if (!SharedBoundAdmits(waiting.Bytes, bytes, false)) {
      return Refusal(waiting.FullReported, TPush::QueueFull, TPush::QueueStillFull);
    }
  }

  TAddress& waiting = found == fAddresses.end() ? fAddresses[Address] : found->second;
  if (waiting.Turns.empty()) fTurns.push_back(Address);
  std::deque<TQueued>& port = waiting.Ports[Port];
  if (port.empty()) waiting.Turns.push_back(Port);
  for (std::string& d : Datagrams) port.push_back({std::move(d), LocalAddress});
  waiting.Datagrams += Datagrams.size();
  waiting.Bytes += bytes;
  fDatagrams += Datagrams.size();
  fBytes += bytes;
  // The address's counts are part of the queue's, which stays within twice
  // the shared bound.
  assert(waiting.Datagrams <= fDatagrams && waiting.Bytes <= fBytes);
  assert(fBytes <= fLimits.MaxBytes || fBytes - fLimits.MaxBytes <= fLimits.MaxBytes);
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
  TOutgoingDatagram next{std::move(datagrams.front().Text), it->first, port,
                         std::move(datagrams.front().LocalAddress)};
  datagrams.pop_front();
  // Each datagram was counted once, with this same size, when it was queued.
  assert(waiting.Datagrams > 0 && waiting.Bytes >= size);
  assert(fDatagrams >= waiting.Datagrams && fBytes >= waiting.Bytes);
  --waiting.Datagrams;
  waiting.Bytes -= size;
  --fDatagrams;
  fBytes -= size;

  // A port, or an address, that has drained is forgotten (and an address
  // may be reported full again); one with more goes to the back of its turns.
  if (datagrams.empty()) {
    waiting.Ports.erase(portIt);
  } else {
    waiting.Turns.push_back(port);
  }
  if (waiting.Turns.empty()) {
    // A drained address has nothing left counted.
    assert(waiting.Datagrams == 0 && waiting.Bytes == 0);
    fAddresses.erase(it);
  } else {
    assert(waiting.Datagrams >= waiting.Turns.size());
    fTurns.push_back(it->first);
  }
  // Neither does a drained queue.
  assert(!fTurns.empty() || (fDatagrams == 0 && fBytes == 0 && fAddresses.empty()));
  if (fTurns.empty()) fFullReported = false;
  return next;
}

}  // namespace vorelan
