// The reply to a request the server cannot carry out, shared by the
// operations that refuse one and the dispatcher that refuses the others.
#pragma once

namespace vorelan {

// The reply to a request the server cannot carry out: an unknown keyword, no
// catalogue, a change refused (text the catalogue cannot hold, a missing
// article) or one whose change could not be made durable (its sync failed).
// The client receives the keyword followed by ";".
inline constexpr const char* CONST_REFUSED_REPLY = "";

}  // namespace vorelan
