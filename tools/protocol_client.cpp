/*
 * Runs one blocking exchange over UDP: the keyword is checked and a connected socket opened, the
 * request is cut into datagrams and sent, then incoming datagrams go to an assembler until one
 * completes the reply or time runs out. The assembler keeps its slots and counter between calls,
 * so each request needs a new one. Failures travel as text through the error parameters into the
 * result, and nothing is sent again after a loss.
 */
#include "tools/protocol_client.h"

#include <chrono>
#include <thread>

#include "platform/os/udp_client_socket.h"

namespace vorelan::client {

namespace {

// "0" or a digit 1-9 followed by digits, small enough for `max`; else -1.
long ParseCount(const std::string& text, long max) {
  if (text.empty() || text.size() > 12) return -1;
  if (text.size() > 1 && text[0] == '0') return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= max ? value : -1;
}

// Splits "a;b;c;rest" into its first `n` fields and the rest; false when
// there are fewer than `n` separators.
bool SplitFields(const std::string& text, size_t n, std::vector<std::string>& fields,
                 std::string& rest) {
  fields.clear();
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t sep = text.find(';', start);
    if (sep == std::string::npos) return false;
    fields.push_back(text.substr(start, sep - start));
    start = sep + 1;
  }
  // Only the first n separators cut, so the rest keeps its own: with n = 4, "partiel;2;3;KEY;a;b"
  // leaves "a;b".
  rest = text.substr(start);
  return true;
}

}  // namespace

// A ';' inside the keyword would shift the field boundaries, and the keyword "partiel" would make
// a reply part look like a whole reply in Feed, which does not test for either.
bool IsUsableKeyword(const std::string& keyword) {
  return !keyword.empty() && keyword.find(';') == std::string::npos &&
         keyword != CONST_PART_KEYWORD;
}

std::vector<std::string> BuildRequestDatagrams(const std::string& keyword,
                                               const std::string& message) {
  const std::string request = keyword + ";" + message;
  if (request.size() <= kPartSize) return {request};
  // Rounds up: with a part size of 20000, 45000 bytes give 64999 / 20000 = 3 parts, of 20000,
  // 20000 and 5000 bytes. An exact 40000 gives 2, so no empty part is sent.
  const size_t parts = (request.size() + kPartSize - 1) / kPartSize;
  const std::string count = std::to_string(parts);
  std::vector<std::string> datagrams;
  datagrams.reserve(parts);
  for (size_t k = 1; k <= parts; ++k) {
    // The cut is by bytes, so a multi-byte character may be split between two parts.
    const std::string piece = request.substr((k - 1) * kPartSize, kPartSize);
    // Part 1's piece already starts with the keyword; later parts name it in
    // a field of their own, which the server skips.
    if (k == 1)
      datagrams.push_back(std::string(CONST_PART_KEYWORD) + ";1;" + count + ";" + piece);
    else
      datagrams.push_back(std::string(CONST_PART_KEYWORD) + ";" + std::to_string(k) + ";" + count +
                          ";" + keyword + ";" + piece);
  }
  return datagrams;
}

TReplyAssembler::TReplyAssembler(std::string keyword, bool bareProbe)
    : fKeyword(std::move(keyword)), fBareProbe(bareProbe) {}

TReplyAssembler::TFeed TReplyAssembler::Feed(const std::string& datagram) {
  // The probe's answer carries no keyword, so the datagram is compared as a whole.
  if (fBareProbe) {
    if (datagram != CONST_PROBE_REPLY) return TFeed::Ignored;
    fReply = datagram;
    return TFeed::Complete;
  }
  // The ';' belongs to the comparison: without it, a reply to "AB" would also pass for one to "A".
  const std::string whole = fKeyword + ";";
  if (datagram.compare(0, whole.size(), whole) == 0) {
    fReply = datagram.substr(whole.size());
    return TFeed::Complete;
  }
  std::vector<std::string> fields;
  std::string piece;
  if (!SplitFields(datagram, 4, fields, piece) || fields[0] != CONST_PART_KEYWORD ||
      fields[3] != fKeyword)
    return TFeed::Ignored;
  // ParseCount gives -1 for malformed text, so one range check covers bad digits, zero and an
  // index past the count, before any memory is sized.
  const long index = ParseCount(fields[1], kMaxReplyParts);
  const long count = ParseCount(fields[2], kMaxReplyParts);
  if (index < 1 || count < 1 || index > count) return TFeed::Ignored;
  // The first accepted part fixes the count for the whole reply; a later part announcing another
  // count is ignored.
  if (fSlots.empty()) fSlots.resize(static_cast<size_t>(count));
  if (static_cast<size_t>(count) != fSlots.size()) return TFeed::Ignored;
  std::optional<std::string>& slot = fSlots[static_cast<size_t>(index - 1)];
  // A duplicate part replaces the stored piece but is not counted again, so fReceived equals the
  // number of filled slots.
  if (!slot) ++fReceived;
  slot = std::move(piece);
  if (fReceived < fSlots.size()) return TFeed::Partial;
  // Every slot is filled here, so each dereference is valid, and joining by slot restores the
  // order whatever the order of arrival.
  fReply.clear();
  for (const auto& part : fSlots) fReply += *part;
  return TFeed::Complete;
}

namespace {

// A UDP socket bound to options.LocalAddress when one is given, and connected
// to the server: only the server's datagrams are received, and a closed port
// is reported at once instead of waiting for the timeout.
bool OpenClientSocket(const TRequestOptions& options, TUdpClientSocket& socket,
                      std::string& error) {
  uint32_t server = 0;
  std::string reason;
  if (!ResolveIPv4Host(options.Host, server, reason)) {
    error = "cannot resolve host " + options.Host + ": " + reason;
    return false;
  }
  if (!socket.Open(reason)) {
    error = "cannot open a UDP socket: " + reason;
    return false;
  }
  // Binding comes before connecting, since connecting an unbound UDP socket already makes the
  // system pick its local address.
  if (!options.LocalAddress.empty()) {
    uint32_t local = 0;
    if (!ParseIPv4Address(options.LocalAddress, local)) {
      error = "bad local address " + options.LocalAddress;
      return false;
    }
    if (!socket.Bind(local, reason)) {
      error = "cannot bind to " + options.LocalAddress + ": " + reason;
      return false;
    }
  }
  if (!socket.Connect(server, options.Port, reason)) {
    error = "cannot reach " + options.Host + ": " + reason;
    return false;
  }
  return true;
}

bool SendDatagrams(const TRequestOptions& options, TUdpClientSocket& socket,
                   const std::vector<std::string>& datagrams, std::string& error) {
  // A true result means the system accepted every datagram, not that the server received them.
  for (size_t i = 0; i < datagrams.size(); ++i) {
    if (i > 0 && options.PartPauseMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(options.PartPauseMs));
    std::string reason;
    if (!socket.Send(datagrams[i], reason)) {
      error = "cannot send to " + options.Host + ":" + std::to_string(options.Port) + ": " + reason;
      return false;
    }
  }
  return true;
}

// Reads datagrams until the assembler holds the whole reply; the timeout
// starts again after each reply part.
TRequestResult ReceiveReply(const TRequestOptions& options, TUdpClientSocket& socket,
                            TReplyAssembler& assembler) {
  TRequestResult result;
  std::string datagram;
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(options.TimeoutMs);
  for (;;) {
    // The time left is worked out again on each turn, so ignored datagrams do not stretch the
    // wait. It is cut to whole milliseconds: less than 1 ms left counts as expired.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    std::string reason;
    const TUdpClientSocket::TReceived received =
        socket.Receive(datagram, static_cast<int>(left), reason);
    if (received == TUdpClientSocket::TReceived::Nothing) continue;
    if (received == TUdpClientSocket::TReceived::TimedOut) break;
    if (received != TUdpClientSocket::TReceived::Datagram) {
      result.Error = received == TUdpClientSocket::TReceived::Refused
                         ? "no server on " + options.Host + ":" + std::to_string(options.Port)
                         : "cannot receive: " + reason;
      return result;
    }
    switch (assembler.Feed(datagram)) {
      case TReplyAssembler::TFeed::Complete:
        result.Ok = true;
        result.Reply = assembler.Reply();
        return result;
      case TReplyAssembler::TFeed::Partial:
        deadline = Clock::now() + std::chrono::milliseconds(options.TimeoutMs);
        break;
      case TReplyAssembler::TFeed::Ignored: break;
    }
  }
  // Reached from either timeout test. The part count is added once a part has been accepted, which
  // tells an incomplete reply from silence.
  result.Error = "no reply from " + options.Host + ":" + std::to_string(options.Port) + " within " +
                 std::to_string(options.TimeoutMs) + " ms";
  if (assembler.PartsAnnounced() > 0)
    result.Error += " (" + std::to_string(assembler.PartsReceived()) + " of " +
                    std::to_string(assembler.PartsAnnounced()) + " reply parts received)";
  return result;
}

}  // namespace

TRequestResult SendRequest(const TRequestOptions& options, const std::string& keyword,
                           const std::optional<std::string>& message) {
  TRequestResult result;
  // An empty message is not an absent one: "test" with "" sends "test;" and expects a reply that
  // starts with the keyword.
  const bool bareProbe = !message && keyword == CONST_PROBE;
  if (!IsUsableKeyword(keyword)) {
    result.Error = "unusable keyword \"" + keyword + "\" (empty, holds ';', or is \"partiel\")";
    return result;
  }
  TUdpClientSocket socket;
  if (!OpenClientSocket(options, socket, result.Error)) return result;
  const std::vector<std::string> datagrams =
      bareProbe ? std::vector<std::string>{CONST_PROBE}
                : BuildRequestDatagrams(keyword, message.value_or(""));
  if (!SendDatagrams(options, socket, datagrams, result.Error)) return result;
  TReplyAssembler assembler(keyword, bareProbe);
  return ReceiveReply(options, socket, assembler);
}

}  // namespace vorelan::client
