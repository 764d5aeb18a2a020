// Items waiting per client address and port, taken in turns: the addresses
// with items waiting take the turns in order, and within one address its
// ports take that address's turns. A host that sends much, from as many ports
// as it likes, only ever waits behind itself. Each address keeps a tally
// that its owner counts in (what its items hold, and more), which may
// outlive its items: the owner says when a drained address is forgotten.
// Both the requests waiting to be handled and the replies waiting to leave
// take their turns here.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

namespace vorelan {

template <class TItem, class TTally>
class TFairTurns {
 public:
  struct TAddress {
    std::unordered_map<uint16_t, std::deque<TItem>> Ports;
    // The ports with items waiting, next turn first.
    std::deque<uint16_t> Turns;
    TTally Tally{};
  };

  // Address's entry, or nullptr when it has none.
  TAddress* Find(const std::string& Address) {
    const auto it = fAddresses.find(Address);
    return it == fAddresses.end() ? nullptr : &it->second;
  }
  const TAddress* Find(const std::string& Address) const {
    const auto it = fAddresses.find(Address);
    return it == fAddresses.end() ? nullptr : &it->second;
  }
  // Address's entry, made with an empty tally when it has none.
  TAddress& Of(const std::string& Address) { return fAddresses[Address]; }

  // Queues Item behind the earlier ones of Address:Port; Waiting is
  // Of(Address). A new address or port joins the turns at the back.
  void Push(const std::string& Address, TAddress& Waiting, uint16_t Port, TItem Item) {
    if (Waiting.Turns.empty()) fTurns.push_back(Address);
    std::deque<TItem>& port = Waiting.Ports[Port];
    if (port.empty()) Waiting.Turns.push_back(Port);
    port.push_back(std::move(Item));
  }

  // Takes the first item of the next port of the first address, in turn
  // order, that Accept(Address) accepts, and gives it to
  // Take(Address, Port, Item, Tally): that port goes to the back of its
  // address's turns and the address to the back of the addresses' turns;
  // the addresses passed over keep their places. An address left with no
  // item is forgotten when Forget(Tally) says so. False, and nothing taken,
  // when Accept accepts none.
  template <class TAccept, class TTake, class TForget>
  bool Next(const TAccept& Accept, const TTake& Take, const TForget& Forget) {
    for (auto turn = fTurns.begin(); turn != fTurns.end(); ++turn) {
      if (!Accept(*turn)) continue;
      const auto it = fAddresses.find(*turn);
      assert(it != fAddresses.end() && !it->second.Turns.empty());
      TAddress& waiting = it->second;
      const uint16_t port = waiting.Turns.front();
      waiting.Turns.pop_front();
      const auto portIt = waiting.Ports.find(port);
      std::deque<TItem>& items = portIt->second;
      Take(it->first, port, std::move(items.front()), waiting.Tally);
      items.pop_front();
      if (items.empty()) {
        waiting.Ports.erase(portIt);
      } else {
        waiting.Turns.push_back(port);
      }
      fTurns.erase(turn);
      if (!waiting.Turns.empty()) {
        fTurns.push_back(it->first);
      } else if (Forget(waiting.Tally)) {
        fAddresses.erase(it);
      }
      return true;
    }
    return false;
  }

  // Forgets Address, which has no item waiting.
  void Forget(const std::string& Address) {
    assert(!Find(Address) || Find(Address)->Turns.empty());
    fAddresses.erase(Address);
  }

  // No address has an item waiting.
  bool Empty() const { return fTurns.empty(); }
  // Addresses with items waiting.
  size_t Addresses() const { return fTurns.size(); }
  // Addresses known: with items waiting, or not yet forgotten.
  size_t Known() const { return fAddresses.size(); }
  // Address:port destinations with items waiting.
  size_t Destinations() const {
    size_t count = 0;
    for (const auto& [address, waiting] : fAddresses) count += waiting.Ports.size();
    return count;
  }

 private:
  std::unordered_map<std::string, TAddress> fAddresses;
  // The addresses with items waiting, next turn first.
  std::deque<std::string> fTurns;
};

}  // namespace vorelan
