/*
 * Queues requests in fTurns and keeps two tallies of them, per address and overall. Add tests the
 * limits before it changes anything, and Next takes the same amounts off as a request leaves. Both
 * must measure a request alike, so both go through WaitingSize.
 */
#include "net/lrequest_turns.h"

#include <cassert>
#include <utility>

namespace vorelan {

size_t TRequestTurns::WaitingSize(const TWaitingRequest& Request) {
  return sizeof(TQueued) + Request.Id.size() + Request.Msg.size() +
         Request.From.LocalAddress.size();
}

size_t TRequestTurns::RequestsForAddress(const std::string& Address) const {
  const auto* waiting = fTurns.Find(Address);
  return waiting ? waiting->Tally.Requests : 0;
}

size_t TRequestTurns::BytesForAddress(const std::string& Address) const {
  const auto* waiting = fTurns.Find(Address);
  return waiting ? waiting->Tally.Bytes : 0;
}

TRequestTurns::TAdd TRequestTurns::Add(TWaitingRequest Request) {
  // Measured before Push moves the strings out of Request.
  const size_t size = WaitingSize(Request);
  auto* found = fTurns.Find(Request.From.Address);
  if (!found) {
    // An address with nothing waiting may take the total up to twice MaxBytes, one already waiting
    // only up to MaxBytes. With MaxBytes 1000 and 900 held, a request of 200 is refused to the
    // second (1100 > 1000) but admitted for the first (1100 <= 2000).
    if (fBytes + size > 2 * fLimits.MaxBytes) return TAdd::QueueFull;
  } else {
    const TTally& waiting = found->Tally;
    if (waiting.Requests >= fLimits.MaxRequestsPerAddress ||
        waiting.Bytes + size > fLimits.MaxBytesPerAddress) {
      return TAdd::AddressFull;
    }
    if (fBytes + size > fLimits.MaxBytes) return TAdd::QueueFull;
  }

  // Of is reached only once the limits have passed, so a refused request leaves no entry behind.
  auto& waiting = found ? *found : fTurns.Of(Request.From.Address);
  fTurns.Push(
      Request.From.Address, waiting, Request.From.Port,
      {std::move(Request.Id), std::move(Request.Msg), std::move(Request.From.LocalAddress)});
  ++waiting.Tally.Requests;
  waiting.Tally.Bytes += size;
  ++fRequests;
  fBytes += size;
  assert(waiting.Tally.Requests <= fRequests && waiting.Tally.Bytes <= fBytes);
  assert(fBytes <= 2 * fLimits.MaxBytes);
  return TAdd::Queued;
}

bool TRequestTurns::Next(const TMayHandle& MayHandle, TWaitingRequest& Request) {
  const auto take = [&](const std::string& Address, uint16_t Port, TQueued&& First,
                        TTally& Waiting) {
    Request.Id = std::move(First.Id);
    Request.Msg = std::move(First.Msg);
    Request.From = {Address, Port, std::move(First.LocalAddress)};
    // Measured only once Id, Msg and LocalAddress are back in Request: WaitingSize reads all
    // three, and a missing one would leave bytes counted for good.
    const size_t size = WaitingSize(Request);
    // Each request was counted once, with this same size, when it came.
    assert(Waiting.Requests > 0 && Waiting.Bytes >= size && fBytes >= size);
    --Waiting.Requests;
    Waiting.Bytes -= size;
    --fRequests;
    fBytes -= size;
  };
  // An address with no request left has nothing left counted.
  const auto forget = []([[maybe_unused]] const TTally& Waiting) {
    assert(Waiting.Requests == 0 && Waiting.Bytes == 0);
    return true;
  };
  if (!fTurns.Next(MayHandle, take, forget)) return false;
  assert(!fTurns.Empty() || (fRequests == 0 && fBytes == 0 && fTurns.Known() == 0));
  return true;
}

}  // namespace vorelan
