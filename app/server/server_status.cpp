/*
 * Holds the latest facts the server reports and builds two lines from them on request, French for
 * the window and English for the service manager; an empty fListeningOn switches both to the port
 * being awaited.
 */
#include "app/server/server_status.h"

namespace vorelan {

void TServerStatus::SetListening(const std::string& AListeningOn, const std::string& AWaitingFor,
                                 const std::string& AFailure) {
  fListeningOn = AListeningOn;
  fWaitingFor = AWaitingFor;
  fListenFailure = AFailure;
}

void TServerStatus::ClientSeen(const std::string& AAddress) {
  // Once full, the set takes no new address: the 65537th distinct one only sets the flag, which
  // Text shows as "65536+", while a known one changes nothing.
  if (fClients.size() < CONST_MAX_CLIENTS_COUNTED) {
    fClients.insert(AAddress);
  } else if (!fClients.contains(AAddress)) {
    fClientsCapped = true;
  }
}

std::string TServerStatus::Text() const {
  std::string text =
      fListeningOn.empty() ? "en attente du port " + fWaitingFor : "en écoute sur " + fListeningOn;
  text += " · " + std::to_string(fArticles) + (fArticles == 1 ? " article" : " articles");
  text += " · " + std::to_string(fClients.size()) + (fClientsCapped ? "+" : "") +
          (fClients.size() == 1 ? " client" : " clients");
  text += " · dernier enregistrement : " + (fLastSave.empty() ? "aucun" : fLastSave);
  return text;
}

std::string TServerStatus::ServiceText() const {
  if (fListeningOn.empty()) {
    // An empty reason drops the colon too.
    return "waiting for " + fWaitingFor + (fListenFailure.empty() ? "" : ": " + fListenFailure);
  }
  return "listening on " + fListeningOn + " with " + std::to_string(fArticles) +
         (fArticles == 1 ? " article" : " articles");
}

}  // namespace vorelan
