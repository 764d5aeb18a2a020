// The loaded catalogue: its construction, its log's start and the barcode
// history's load. The operations are in app/catalogue/commands/.
#include "app/catalogue/article_catalogue.h"

#include <cassert>

#include "app/catalogue/data_files.h"
#include "log/ltrace_unit.h"
#include "platform/os/whole_files.h"

namespace vorelan {

namespace {

// The history file's text: each barcode line ended by CR LF.
std::string HistoryText(const std::vector<std::string>& ALines) {
  std::string text;
  for (const std::string& line : ALines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

TArticleCatalogue::TArticleCatalogue(std::unique_ptr<TXMLDBManager> AStore,
                                     const TLogMaker& AMakeLog, const TClock& AClock,
                                     TChangeJournal& AJournal, TCatalogueOutput& AOutput,
                                     TReportLimits& AReports)
    : GrilleArticlesUpdates(AReports),
      GrilleArticlesUpdatesPourProd(AReports),
      fStore(std::move(AStore)),
      fClock(AClock),
      fJournal(AJournal),
      fOutput(AOutput),
      fReports(AReports) {
  assert(fStore != nullptr);
  fLog = AMakeLog(*fStore);
  assert(fLog != nullptr);
  fJournal.SetSink([log = fLog.get()](const std::string& AFileName, const std::string& ALine) {
    log->AppendToSideFile(AFileName, ALine);
  });
}

TArticleCatalogue::~TArticleCatalogue() {
  fJournal.SetSink(nullptr);
  // The log goes first: it uses the store to its end.
  fLog.reset();
}

bool TArticleCatalogue::Recover(std::string& Reason) {
  if (!fLog->Recover(Reason)) return false;
  LoadBarCodeHistory();
  return true;
}

void TArticleCatalogue::LeaveToProcessExit() {
  fJournal.SetSink(nullptr);
  fLog.reset();
  TXMLDBManager::LeaveToProcessExit(std::move(fStore));
}

void TArticleCatalogue::LoadBarCodeHistory() {
  AddedBarCodes.clear();
  // Read and rewritten through the store's seam, as the catalogue is.
  TFileSystem& files = fStore->FileSystem();
  // No history file yet is an empty history.
  if (!LoadTextLines(files, CONST_ADDED_BARCODES_FILENAME, AddedBarCodes)) return;
  // Each addition adds its line at the end of the file: a file written
  // another way (other line ends, no last one) is put in the history's
  // layout first, whole.
  const std::string text = HistoryText(AddedBarCodes);
  std::string onDisk;
  std::string why;
  if (!ReadWholeFile(files, CONST_ADDED_BARCODES_FILENAME, onDisk, why) || onDisk == text) return;
  std::string reason;
  if (!ReplaceFileWith(files, CONST_ADDED_BARCODES_FILENAME, text, reason)) {
    M->Error("Vorelan_Server.AddBarCode : ecriture impossible du fichier :",
             CONST_ADDED_BARCODES_FILENAME, reason);
  }
}

void TArticleCatalogue::AddToBarCodeHistory(const std::string& ALine) {
  AddedBarCodes.push_back(ALine);
  // Durable with the change that adds it: its bytes travel in the log.
  fLog->AppendToSideFile(CONST_ADDED_BARCODES_FILENAME, ALine + "\r\n");
}

}  // namespace vorelan
