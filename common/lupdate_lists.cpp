// Finding a client's record in a per-client update list.
#include "common/lupdate_lists.h"

#include <memory>

namespace vorelan {

int GetUpdateListIdx(const std::string& TheSrcIP, TGrilleUpdatesList& TheUpdate) {
  for (int i = 0; i < TheUpdate.GetCount(); ++i) {
    const TPairStringStringList* record = TheUpdate.GetItem(i);
    if (record != nullptr && record->ValStr == TheSrcIP) return i;
  }
  return TheUpdate.Add(std::make_unique<TPairStringStringList>(TheSrcIP));
}

}  // namespace vorelan
