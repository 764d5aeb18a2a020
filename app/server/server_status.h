// What the operator reads in the main window's status line: where the server
// listens, how many articles the catalogue holds, how many clients have
// asked something since the start, and when the catalogue was last saved.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

namespace vorelan {

class TServerStatus {
 public:
  // Clients are counted up to this many addresses ("65536+" past it): a
  // sender cannot grow the set without bound.
  static constexpr size_t CONST_MAX_CLIENTS_COUNTED = 65536;

  // ListeningOn: "address:port", or "" while the port is not bound, when
  // Waiting says which address and port the server tries and AFailure why
  // the last try failed ("" when unknown).
  void SetListening(const std::string& AListeningOn, const std::string& AWaitingFor,
                    const std::string& AFailure = "");
  void SetArticleCount(size_t ACount) { fArticles = ACount; }
  void SetLastSave(const std::string& AStamp) { fLastSave = AStamp; }
  // A request came from AAddress.
  void ClientSeen(const std::string& AAddress);

  size_t Clients() const { return fClients.size(); }
  // The line shown under the request log.
  std::string Text() const;
  // The line for the service manager's status (in English, as the server's
  // other messages on stderr): "listening on ADDRESS:PORT with N articles",
  // or "waiting for ADDRESS:PORT: REASON".
  std::string ServiceText() const;

 private:
  std::string fListeningOn;
  std::string fWaitingFor;
  std::string fListenFailure;
  size_t fArticles = 0;
  std::string fLastSave;
  std::unordered_set<std::string> fClients;
  bool fClientsCapped = false;
};

}  // namespace vorelan
