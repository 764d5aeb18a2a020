// Who may talk to the server: IPv4 addresses and CIDR ranges from the
// settings, and the test each datagram's sender must pass before anything of
// the datagram is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorelan {

// Dotted decimal "a.b.c.d", each number 0 to 255 written without leading
// zeros (so "010" cannot be taken for octal); the address in host order, or
// nothing when Text is anything else.
std::optional<uint32_t> ParseIPv4(std::string_view Text);

class TAllowedClients {
 public:
  // Everyone is allowed.
  TAllowedClients() = default;

  // Items separated by ",", spaces allowed around each: an address
  // ("192.168.1.20") or a range ("192.168.1.0/24", prefix 0 to 32; bits past
  // the prefix are ignored). Nothing, with the first bad item in BadItem,
  // when an item is neither (an empty item too).
  static std::optional<TAllowedClients> Parse(std::string_view Text, std::string& BadItem);

  // Whether datagrams from this sender (dotted decimal, as the socket reports
  // it) are read. With a list, a sender that is not an IPv4 address is not.
  bool Allows(const std::string& SenderAddress) const;
  bool AllowsEveryone() const { return fEveryone; }

 private:
  struct TRange {
    uint32_t Network;
    uint32_t Mask;
  };
  bool fEveryone = true;
  std::vector<TRange> fRanges;
};

}  // namespace vorelan
