// Barcodes and CIP13 codes of existing articles, and the history of added
// barcodes kept in ./Data/NewBarCodes.txt.
#include <string>
#include <vector>

#include "app/larticle_record.h"
#include "app/storable_fields.h"
#include "app/vorelan_server_dispatcher.h"
#include "app/vorelan_server_unit.h"
#include "base/latomic_file.h"
#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

inline constexpr size_t CONST_TAILLECIP13 = 13;

// The history file's text: each barcode line ended by CR LF.
std::string HistoryText(const std::vector<std::string>& ALines) {
  std::string text;
  for (const std::string& line : ALines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Adds ALine to the history of added barcodes and replaces the history file
// whole: a crash leaves the old or the new history, never a cut one. False,
// and reported, when the file cannot be written.
bool RecordAddedBarCode(std::vector<std::string>& AHistory, const std::string& ALine) {
  AHistory.push_back(ALine);
  std::string reason;
  if (ReplaceFileWith(CONST_ADDED_BARCODES_FILENAME, HistoryText(AHistory), reason)) return true;
  M->Error("Vorelan_Server.AddBarCode : ecriture impossible du fichier :",
           CONST_ADDED_BARCODES_FILENAME);
  return false;
}

}  // namespace

// Both commands answer "ok" once the change is saved, like the other editing
// commands; a refusal is reported in the message log and answered "", and so
// is a change that could not be saved (it stays in memory, and the next save
// that works writes it).
std::string TArticles_Form::AddBarCode(const std::string& TheDatas) {
  if (SM->FieldCount(TheDatas, ';') != 2) {
    M->Error("TArticles_Form.AddBarCode: Bad field number");
    return CONST_REFUSED_REPLY;
  }
  const std::string CurCode = SM->GetField(TheDatas, 1, ';');
  const std::string NewCode_Barre = SM->GetField(TheDatas, 2, ';');
  // Both go into the history file, as they are.
  if (!FieldsAreStorable(
          UnstorableTextReports, "Vorelan_Server.AddBarCode", "ADDBARCODE",
          {{1, CONST_FIELD_CODE, CurCode}, {2, CONST_FIELD_CODE_BARRE, NewCode_Barre}})) {
    return CONST_REFUSED_REPLY;
  }
  if (!SM->CheckType(CurCode, tsCip))
    M->Warning("Vorelan_Server.AddBarCode : mauvais code CIP :", CurCode);
  if (static_cast<long long>(NewCode_Barre.size()) > CONST_ARTICLE_CODEBARRE_MAX_SIZE) {
    M->Error("Vorelan_Server.AddBarCode : Longueur de Code Barre inadéquate :", NewCode_Barre);
    return CONST_REFUSED_REPLY;
  }
  // A barcode never creates an article: the article must exist first.
  const std::string entete = Entete(CurCode);
  constexpr const char* kRead[] = {CONST_FIELD_CODE, CONST_FIELD_CODE_BARRE};
  const std::vector<std::string> current = ArticlesXMLDBMgr->GetBelow(entete, kRead);
  if (current[0].empty()) {
    M->Error("Vorelan_Server.AddBarCode : erreur, article inexistant : " + CurCode);
    return CONST_REFUSED_REPLY;
  }
  std::string CurCode_Barre = current[1];
  // A plain substring search: a barcode found anywhere in the list, even
  // inside a longer one, is taken as present.
  if (!NewCode_Barre.empty() && SM->MyStrPos(NewCode_Barre, CurCode_Barre) == 0) {
    // "-" alone marks an article without barcode; it must not stay in front
    // of the first real one.
    CurCode_Barre = SM->MonTrim(SM->MonTrim(CurCode_Barre, '-') + "-" + NewCode_Barre, '-');
  }
  ArticlesXMLDBMgr->Put(entete + "." + CONST_FIELD_CODE_BARRE + "=" +
                        EscapePathValue(CurCode_Barre));
  const bool saved = SaveCatalogue();

  if (GrilleArticlesUpdatesPourProd) {
    GrilleArticlesUpdatesPourProd->Append(CurCode + ";" + CurCode_Barre);
  }

  const bool historyWritten = RecordAddedBarCode(AddedBarCodes, CurCode + ";" + NewCode_Barre);
  return saved && historyWritten ? "ok" : CONST_REFUSED_REPLY;
}

std::string TArticles_Form::AddCip13(const std::string& TheDatas) {
  if (SM->FieldCount(TheDatas, ';') != 2) {
    M->Error("TArticles_Form.AddCip13 : Bad field number");
    return CONST_REFUSED_REPLY;
  }
  const std::string CurCode = SM->GetField(TheDatas, 1, ';');
  const std::string NewCip13 = SM->GetField(TheDatas, 2, ';');
  // Only the CIP13 code is written; the article code is looked up.
  if (!FieldsAreStorable(UnstorableTextReports, "Vorelan_Server.AddCip13", "ADDCIP13",
                         {{2, CONST_FIELD_CIP13, NewCip13}})) {
    return CONST_REFUSED_REPLY;
  }
  // The code is only looked up: shown safely, whatever bytes it holds.
  if (!SM->CheckType(CurCode, tsCip))
    M->Warning("Vorelan_Server.AddCip13 : mauvais code CIP :", ShownInReport(CurCode));
  if (NewCip13.size() != CONST_TAILLECIP13) {
    M->Error("Vorelan_Server.AddCip13 : Longueur de Cip13 inadéquate :", NewCip13);
    return CONST_REFUSED_REPLY;
  }
  const std::string entete = Entete(CurCode);
  if (ArticlesXMLDBMgr->Get(entete + "." + CONST_FIELD_CODE, -1).empty()) {
    M->Error("Vorelan_Server.AddCip13 : erreur, article inexistant : " + ShownInReport(CurCode));
    return CONST_REFUSED_REPLY;
  }
  ArticlesXMLDBMgr->Put(entete + "." + CONST_FIELD_CIP13 + "=" + EscapePathValue(NewCip13));
  const bool saved = SaveCatalogue();
  M->Mess("Ajout CIP13 " + NewCip13 + " pour article " + CurCode);
  return saved ? "ok" : CONST_REFUSED_REPLY;
}

}  // namespace vorelan
