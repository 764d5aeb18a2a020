// Article operations whose handlers are not built yet: each answers the empty
// text. Remove an operation from here when its own file implements it.
#include "app/vorelan_server_unit.h"

namespace vorelan {

}  // namespace vorelan
