// What the command table is made of: a request as the dispatcher hands it
// over, the one handler signature, a row, and the adapters that give each
// operation of the catalogue the part of the request it takes. The table
// itself is in app/catalogue/article_catalogue.h, right below the
// operations it names; the dispatcher (app/server/) looks keywords up in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vorelan {

class TArticleCatalogue;

// One request as the communicator hands it over: its keyword, its message
// (everything after the first ";") and the sender's IPv4 address. It refers
// to the caller's texts: valid for the call it is passed to.
struct TRequest {
  const std::string& TheId;
  const std::string& TheMsg;
  const std::string& TheSrcIP;
  // The sender's port: with the address, the source of the changes it makes.
  uint16_t TheSrcPort = 0;
};

// The one shape of every command's handler: the catalogue and the request
// in, the reply text out.
using TCommandHandler = std::string (*)(TArticleCatalogue& Catalogue, const TRequest& Request);

struct TCommand {
  const char* Keyword;
  TCommandHandler Handler;
  // The command changes the catalogue or the barcode history.
  bool Edits = false;
};

// The adapters, one per kind of argument an operation takes.
template <std::string (TArticleCatalogue::*Operation)(const std::string& TheSrcIP)>
std::string WithSrcIP(TArticleCatalogue& Catalogue, const TRequest& Request) {
  return (Catalogue.*Operation)(Request.TheSrcIP);
}
template <std::string (TArticleCatalogue::*Operation)(const std::string& TheMsg)>
std::string WithMsg(TArticleCatalogue& Catalogue, const TRequest& Request) {
  return (Catalogue.*Operation)(Request.TheMsg);
}
// The message is ignored.
template <std::string (TArticleCatalogue::*Operation)()>
std::string WithoutMsg(TArticleCatalogue& Catalogue, const TRequest&) {
  return (Catalogue.*Operation)();
}

// Every command, in the order the keywords are tried; the first exact
// (case-sensitive) match decides. The probe "test" is not a row: it touches
// no operation, and the dispatcher logs and answers it itself.
std::span<const TCommand> CommandTable();

// The command whose keyword is TheId; nullptr when there is none.
const TCommand* FindCommand(const std::string& TheId);

}  // namespace vorelan
