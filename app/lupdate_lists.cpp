// Finding a client's record in a per-client update list, and recording a
// change for every client.
#include "app/lupdate_lists.h"

#include <memory>

namespace vorelan {

int GetUpdateListIdx(const std::string& TheSrcIP, TGrilleUpdatesList& TheUpdate) {
  for (int i = 0; i < TheUpdate.GetCount(); ++i) {
    const TPairStringStringList* record = TheUpdate.GetItem(i);
    if (record != nullptr && record->ValStr == TheSrcIP) return i;
  }
  return TheUpdate.Add(std::make_unique<TPairStringStringList>(TheSrcIP));
}

void AppendToEveryClient(TGrilleUpdatesList* Lists, const std::string& Entry) {
  if (!Lists) return;
  for (int i = 0; i < Lists->GetCount(); ++i) {
    if (TPairStringStringList* client = Lists->GetItem(i)) client->ValStringList.push_back(Entry);
  }
}

}  // namespace vorelan
