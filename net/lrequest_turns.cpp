#include "net/lrequest_turns.h"

#include <cassert>
#include <utility>

namespace vorelan {

size_t TRequestTurns::WaitingSize(const TWaitingRequest& Request) {
  return sizeof(TQueued) + Request.Id.size() + Request.Msg.size() +
         Request.From.LocalAddress.size();
}

size_t TRequestTurns::RequestsForAddress(const std::string& Address) const {
  const auto it = fAddresses.find(Address);
  return it == fAddresses.end() ? 0 : it->second.Requests;
}

size_t TRequestTurns::BytesForAddress(const std::string& Address) const {
  const auto it = fAddresses.find(Address);
  return it == fAddresses.end() ? 0 : it->second.Bytes;
}

TRequestTurns::TAdd TRequestTurns::Add(TWaitingRequest Request) {
  const size_t size = WaitingSize(Request);
  const auto found = fAddresses.find(Request.From.Address);
  if (found == fAddresses.end()) {
    if (fBytes + size > 2 * fLimits.MaxBytes) return TAdd::QueueFull;
  } else {
    const TAddress& waiting = found->second;
    if (waiting.Requests >= fLimits.MaxRequestsPerAddress ||
        waiting.Bytes + size > fLimits.MaxBytesPerAddress) {
      return TAdd::AddressFull;
    }
    if (fBytes + size > fLimits.MaxBytes) return TAdd::QueueFull;
  }

  TAddress& waiting = found == fAddresses.end() ? fAddresses[Request.From.Address] : found->second;
  if (waiting.Turns.empty()) fTurns.push_back(Request.From.Address);
  std::deque<TQueued>& port = waiting.Ports[Request.From.Port];
  if (port.empty()) waiting.Turns.push_back(Request.From.Port);
  port.push_back(
      {std::move(Request.Id), std::move(Request.Msg), std::move(Request.From.LocalAddress)});
  ++waiting.Requests;
  waiting.Bytes += size;
  ++fRequests;
  fBytes += size;
  assert(waiting.Requests <= fRequests && waiting.Bytes <= fBytes);
  assert(fBytes <= 2 * fLimits.MaxBytes);
  return TAdd::Queued;
}

bool TRequestTurns::Next(const TMayHandle& MayHandle, TWaitingRequest& Request) {
  for (auto turn = fTurns.begin(); turn != fTurns.end(); ++turn) {
    if (!MayHandle(*turn)) continue;
    const auto it = fAddresses.find(*turn);
    assert(it != fAddresses.end());
    TAddress& waiting = it->second;
    const uint16_t port = waiting.Turns.front();
    waiting.Turns.pop_front();
    const auto portIt = waiting.Ports.find(port);
    std::deque<TQueued>& requests = portIt->second;

    TQueued& first = requests.front();
    Request.Id = std::move(first.Id);
    Request.Msg = std::move(first.Msg);
    Request.From.Address = it->first;
    Request.From.Port = port;
    Request.From.LocalAddress = std::move(first.LocalAddress);
    requests.pop_front();
    const size_t size = WaitingSize(Request);
    // Each request was counted once, with this same size, when it came.
    assert(waiting.Requests > 0 && waiting.Bytes >= size && fBytes >= size);
    --waiting.Requests;
    waiting.Bytes -= size;
    --fRequests;
    fBytes -= size;

    if (requests.empty()) {
      waiting.Ports.erase(portIt);
    } else {
      waiting.Turns.push_back(port);
    }
    fTurns.erase(turn);
    if (waiting.Turns.empty()) {
      assert(waiting.Requests == 0 && waiting.Bytes == 0);
      fAddresses.erase(it);
    } else {
      fTurns.push_back(Request.From.Address);
    }
    assert(!fTurns.empty() || (fRequests == 0 && fBytes == 0 && fAddresses.empty()));
    return true;
  }
  return false;
}

}  // namespace vorelan
