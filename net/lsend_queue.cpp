#include "net/lsend_queue.h"

namespace vorelan {

namespace {

std::string DestinationKey(const std::string& Address, uint16_t Port) {
  return Address + ":" + std::to_string(Port);
}

// What one waiting datagram costs, its text and its holder.
size_t QueuedSize(const std::string& Datagram) { return sizeof(std::string) + Datagram.size(); }

}  // namespace

void TSendQueue::SetLimits(size_t MaxDatagramsPerDestination, size_t MaxBytes) {
  fMaxPerDestination = MaxDatagramsPerDestination;
  fMaxBytes = MaxBytes;
}

size_t TSendQueue::DatagramsFor(const std::string& Address, uint16_t Port) const {
  const auto it = fDestinations.find(DestinationKey(Address, Port));
  return it == fDestinations.end() ? 0 : it->second.Datagrams.size();
}

TSendQueue::TPush TSendQueue::Push(std::vector<std::string> Datagrams, const std::string& Address,
                                   uint16_t Port) {
  if (Datagrams.empty()) return TPush::Queued;
  size_t bytes = 0;
  for (const std::string& d : Datagrams) bytes += QueuedSize(d);
  if (fBytes + bytes > fMaxBytes) {
    const bool reported = fFullReported;
    fFullReported = true;
    return reported ? TPush::QueueStillFull : TPush::QueueFull;
  }

  std::string key = DestinationKey(Address, Port);
  const auto found = fDestinations.find(key);
  if (found != fDestinations.end()) {
    TDestination& destination = found->second;
    if (destination.Datagrams.size() + Datagrams.size() > fMaxPerDestination) {
      const bool reported = destination.FullReported;
      destination.FullReported = true;
      return reported ? TPush::DestinationStillFull : TPush::DestinationFull;
    }
    for (std::string& d : Datagrams) destination.Datagrams.push_back(std::move(d));
  } else {
    TDestination& destination = fDestinations[key];
    destination.Address = Address;
    destination.Port = Port;
    for (std::string& d : Datagrams) destination.Datagrams.push_back(std::move(d));
    fTurns.push_back(std::move(key));
  }
  fDatagrams += Datagrams.size();
  fBytes += bytes;
  return TPush::Queued;
}

TOutgoingDatagram TSendQueue::Pop() {
  if (fTurns.empty()) return {};
  std::string key = std::move(fTurns.front());
  fTurns.pop_front();
  const auto it = fDestinations.find(key);
  TDestination& destination = it->second;
  TOutgoingDatagram next{std::move(destination.Datagrams.front()), destination.Address,
                         destination.Port};
  destination.Datagrams.pop_front();
  --fDatagrams;
  fBytes -= QueuedSize(next.Text);
  // A destination that has drained is forgotten, and may be reported full
  // again; one with more goes to the back of the turns.
  if (destination.Datagrams.empty()) {
    fDestinations.erase(it);
  } else {
    fTurns.push_back(std::move(key));
  }
  if (fTurns.empty()) fFullReported = false;
  return next;
}

}  // namespace vorelan
