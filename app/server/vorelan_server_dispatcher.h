// The request dispatcher: the call that logs a request in the request log,
// runs the handler the command table (app/catalogue/article_catalogue.h)
// gives its keyword and logs the reply. Every client request reaches the
// article operations through it.
#pragma once

#include <string>

#include "app/catalogue/command_table.h"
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

// Handles one request on Form: adds its line to the request log, runs the
// handler its keyword names (the probe "test" answers "ok"), logs the reply
// and returns it. An unknown keyword is reported (within the window's limit
// for that report) and answered "". No handler runs while Form has no
// catalogue loaded (start-up refuses to serve without one): such a request
// is reported and answered "" too.
std::string Dispatch(TArticles_Form& Form, const TRequest& Request);

}  // namespace vorelan
