// The loaded catalogue: its construction, saving and the barcode history's
// load. The operations are in app/commands/.
#include "app/article_catalogue.h"

#include <cassert>

#include "app/data_files.h"
#include "app/storable_fields.h"
#include "base/lutils_unit.h"

namespace vorelan {

TArticleCatalogue::TArticleCatalogue(std::unique_ptr<TXMLDBManager> AStore, const TClock& AClock,
                                     TChangeJournal& AJournal, TCatalogueWindow AWindow)
    : UnstorableTextReports(CONST_UNSTORABLE_TEXT_REPORTS_KIND),
      fStore(std::move(AStore)),
      fClock(AClock),
      fJournal(AJournal),
      fWindow(AWindow) {
  assert(fStore != nullptr);
}

bool TArticleCatalogue::Save() {
  if (!fStore->Save()) return false;
  if (OnSaved) OnSaved();
  return true;
}

TSaveStep TArticleCatalogue::ContinueSave() {
  const TSaveStep step = fStore->ContinueSave();
  if (step == TSaveStep::Saved && OnSaved) OnSaved();
  return step;
}

void TArticleCatalogue::LeaveToProcessExit() {
  TXMLDBManager::LeaveToProcessExit(std::move(fStore));
}

void TArticleCatalogue::LoadBarCodeHistory() {
  AddedBarCodes.clear();
  // No history file yet is an empty history.
  LoadTextLines(CONST_ADDED_BARCODES_FILENAME, AddedBarCodes);
}

}  // namespace vorelan
