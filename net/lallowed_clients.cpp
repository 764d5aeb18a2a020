/*
 * Turns a comma-separated list of IPv4 addresses and CIDR ranges into network and mask pairs, and
 * tests senders against them. Parse and Allows both read addresses through ParseIPv4, so they
 * compare numbers of the same byte order. A default object allows everyone; one returned by Parse
 * allows only what its ranges cover.
 */
#include "net/lallowed_clients.h"

namespace vorelan {

namespace {

// A decimal number of 1 to MaxDigits digits, no leading zero, at most Max.
std::optional<uint32_t> ParseSmallNumber(std::string_view Text, size_t MaxDigits, uint32_t Max) {
  // Bounding the digits first keeps value from overflowing: with 3 digits it reaches 999 at most
  // before the Max test.
  if (Text.empty() || Text.size() > MaxDigits) return std::nullopt;
  if (Text.size() > 1 && Text[0] == '0') return std::nullopt;
  uint32_t value = 0;
  for (const char c : Text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > Max) return std::nullopt;
  return value;
}

std::string_view TrimSpaces(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  return Text;
}

}  // namespace

std::optional<uint32_t> ParseIPv4(std::string_view Text) {
  uint32_t address = 0;
  for (int i = 0; i < 4; ++i) {
    // The fourth number takes all that is left, so "1.2.3.4.5" ends with "4.5", whose dot fails
    // the digit test.
    const size_t dot = i < 3 ? Text.find('.') : Text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const std::optional<uint32_t> part = ParseSmallNumber(Text.substr(0, dot), 3, 255);
    if (!part) return std::nullopt;
    address = (address << 8) | *part;
    Text.remove_prefix(i < 3 ? dot + 1 : dot);
  }
  return address;
}

std::optional<TAllowedClients> TAllowedClients::Parse(std::string_view Text, std::string& BadItem) {
  TAllowedClients allowed;
  allowed.fEveryone = false;
  while (true) {
    const size_t comma = Text.find(',');
    const std::string_view item = TrimSpaces(Text.substr(0, comma));
    const size_t slash = item.find('/');
    const std::optional<uint32_t> address = ParseIPv4(item.substr(0, slash));
    std::optional<uint32_t> prefix = 32;
    if (slash != std::string_view::npos) prefix = ParseSmallNumber(item.substr(slash + 1), 2, 32);
    if (!address || !prefix) {
      BadItem = std::string(item);
      return std::nullopt;
    }
    // Prefix 0 is set apart because shifting 32 bits by 32 is undefined. Prefix 24 shifts by 8,
    // giving 0xFFFFFF00.
    const uint32_t mask = *prefix == 0 ? 0 : ~uint32_t{0} << (32 - *prefix);
    allowed.fRanges.push_back({*address & mask, mask});
    if (comma == std::string_view::npos) break;
    Text.remove_prefix(comma + 1);
  }
  return allowed;
}

bool TAllowedClients::Allows(const std::string& SenderAddress) const {
  if (fEveryone) return true;
  const std::optional<uint32_t> address = ParseIPv4(SenderAddress);
  if (!address) return false;
  for (const TRange& range : fRanges) {
    // Network was masked when stored, so masking the sender's address is enough to compare them.
    if ((*address & range.Mask) == range.Network) return true;
  }
  return false;
}

}  // namespace vorelan
