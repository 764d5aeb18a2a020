// The request dispatcher: one command table from keyword to handler, and the
// call that logs a request in the request log, runs its handler and logs the
// reply. Every client request reaches the article operations through it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/catalogue/refused_reply.h"

namespace vorelan {

class TArticles_Form;

// The report of a keyword no command has (within the window's limit).
inline constexpr const char* CONST_UNKNOWN_ID_REPORT =
    "Vorelan_Server.onReceiveArticles : Id non reconnu :";

// The report of a change refused because its sender is not among the
// EditingClients (within the window's limit), followed by the keyword and
// the address.
inline constexpr const char* CONST_REFUSED_EDIT_REPORT =
    "Vorelan_Server.onReceiveArticles : modification refusee hors EditingClients :";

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

// The one shape of every command's handler: the window and the request in,
// the reply text out. Each handler hands its operation the part of the
// request that operation takes.
using TCommandHandler = std::string (*)(TArticles_Form& Form, const TRequest& Request);

struct TCommand {
  const char* Keyword;
  TCommandHandler Handler;
  // The command changes the catalogue or the barcode history.
  bool Edits = false;
};

// Every command, in the order the keywords are tried; the first exact
// (case-sensitive) match decides. The probe "test" is not a row: it touches
// no operation, and Dispatch logs and answers it itself.
std::span<const TCommand> CommandTable();

// The command whose keyword is TheId; nullptr when there is none.
const TCommand* FindCommand(const std::string& TheId);

// Handles one request on Form: adds its line to the request log, runs the
// handler its keyword names (the probe "test" answers "ok"), logs the reply
// and returns it. An unknown keyword is reported (within the window's limit
// for that report) and answered "". No handler runs while Form has no
// catalogue loaded (start-up refuses to serve without one): such a request
// is reported and answered "" too.
std::string Dispatch(TArticles_Form& Form, const TRequest& Request);

}  // namespace vorelan
