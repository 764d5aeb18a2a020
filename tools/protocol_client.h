// The client side of the server's UDP request protocol: building the
// datagrams of one request (whole, or in parts when long), putting a reply
// back together from its parts, and one blocking request/reply exchange.
//
// Used by vorelan-client and by the end-to-end tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/lprotocol.h"

namespace vorelan::client {

// The longest request or reply text carried by one datagram.
inline constexpr size_t kPartSize = CONST_MESSAGE_MAX_SIZE;
// The server's default port, the one a new installation's settings name.
inline constexpr uint16_t kDefaultPort = CONST_DEFAULT_PORT;
// More reply parts than this (2,000,000,000 characters) is not a reply of
// this server: the datagram is ignored rather than sizing memory from it.
inline constexpr long kMaxReplyParts = 100000;

// The datagrams of the request "KEYWORD;MESSAGE", in sending order. Up to
// kPartSize characters it is one datagram; longer, the text is cut into
// pieces of kPartSize: part 1 is "partiel;1;N;" + piece, part k > 1 is
// "partiel;k;N;KEYWORD;" + piece.
std::vector<std::string> BuildRequestDatagrams(const std::string& keyword,
                                               const std::string& message);

// Whether `keyword` can name a request: not empty, no ";" (it ends the
// keyword) and not "partiel" (that marks a part).
bool IsUsableKeyword(const std::string& keyword);

// Collects the reply to one request. The reply is either one datagram
// "KEYWORD;" + text, or P parts "partiel;i;P;KEYWORD;" + piece i; for the
// bare probe "test" it is the datagram "ok".
class TReplyAssembler {
 public:
  TReplyAssembler(std::string keyword, bool bareProbe);

  enum class TFeed { Ignored, Partial, Complete };
  // Takes one received datagram. Datagrams that belong to no reply of this
  // request (another keyword, a malformed part) are ignored.
  TFeed Feed(const std::string& datagram);

  // The reply text (after "KEYWORD;"); valid once Feed returned Complete.
  const std::string& Reply() const { return fReply; }
  // Parts received so far / announced (0 before the first part).
  size_t PartsReceived() const { return fReceived; }
  size_t PartsAnnounced() const { return fSlots.size(); }

 private:
  std::string fKeyword;
  bool fBareProbe;
  std::vector<std::optional<std::string>> fSlots;
  size_t fReceived = 0;
  std::string fReply;
};

struct TRequestOptions {
  std::string Host = "127.0.0.1";
  uint16_t Port = kDefaultPort;
  // How long to wait for the reply, counted again after each part received.
  int TimeoutMs = 5000;
  // Send from this local IPv4 address (empty: chosen by the system).
  std::string LocalAddress;
  // Pause between request parts, so that a long request does not overrun
  // the server's receive buffer.
  int PartPauseMs = 1;
};

struct TRequestResult {
  bool Ok = false;
  std::string Reply;  // the text after "KEYWORD;" ("ok" for the bare probe)
  std::string Error;  // why it failed, for the operator
};

// Sends one request and waits for its whole reply. `message` absent and
// keyword "test": the bare probe (the datagram "test", reply "ok").
// Otherwise "KEYWORD;" + message (empty when absent) is sent.
TRequestResult SendRequest(const TRequestOptions& options, const std::string& keyword,
                           const std::optional<std::string>& message);

}  // namespace vorelan::client
