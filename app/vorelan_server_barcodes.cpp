// Barcodes and CIP13 codes of existing articles, and the history of added
// barcodes kept in ./Data/NewBarCodes.txt.
#include <string>
#include <vector>

#include "app/larticle_record.h"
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

}  // namespace

// Both commands answer "ok", like the other editing commands; a refusal is
// reported in the message log.
std::string TArticles_Form::AddBarCode(const std::string& TheDatas) {
  if (SM->FieldCount(TheDatas, ';') != 2) {
    M->Error("TArticles_Form.AddBarCode: Bad field number");
    return "ok";
  }
  const std::string CurCode = SM->GetField(TheDatas, 1, ';');
  const std::string NewCode_Barre = SM->GetField(TheDatas, 2, ';');
  if (!SM->CheckType(CurCode, tsCip))
    M->Warning("Vorelan_Server.AddBarCode : mauvais code CIP :", CurCode);
  if (static_cast<long long>(NewCode_Barre.size()) > CONST_ARTICLE_CODEBARRE_MAX_SIZE) {
    M->Error("Vorelan_Server.AddBarCode : Longueur de Code Barre inadéquate :", NewCode_Barre);
    return "ok";
  }
  // A barcode never creates an article: the article must exist first.
  const std::string entete = Entete(CurCode);
  constexpr const char* kRead[] = {CONST_FIELD_CODE, CONST_FIELD_CODE_BARRE};
  const std::vector<std::string> current = ArticlesXMLDBMgr->GetBelow(entete, kRead);
  if (current[0].empty()) {
    M->Error("Vorelan_Server.AddBarCode : erreur, article inexistant : " + CurCode);
    return "ok";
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
  SaveCatalogue();

  if (GrilleArticlesUpdatesPourProd) {
    GrilleArticlesUpdatesPourProd->Append(CurCode + ";" + CurCode_Barre);
  }

  AddedBarCodes.push_back(CurCode + ";" + NewCode_Barre);
  // Replaced whole: a crash leaves the old or the new history, never a cut one.
  std::string reason;
  if (!ReplaceFileWith(CONST_ADDED_BARCODES_FILENAME, HistoryText(AddedBarCodes), reason)) {
    M->Error("Vorelan_Server.AddBarCode : ecriture impossible du fichier :",
             CONST_ADDED_BARCODES_FILENAME);
  }
  return "ok";
}

std::string TArticles_Form::AddCip13(const std::string& TheDatas) {
  if (SM->FieldCount(TheDatas, ';') != 2) {
    M->Error("TArticles_Form.AddCip13 : Bad field number");
    return "ok";
  }
  const std::string CurCode = SM->GetField(TheDatas, 1, ';');
  const std::string NewCip13 = SM->GetField(TheDatas, 2, ';');
  if (!SM->CheckType(CurCode, tsCip))
    M->Warning("Vorelan_Server.AddCip13 : mauvais code CIP :", CurCode);
  if (NewCip13.size() != CONST_TAILLECIP13) {
    M->Error("Vorelan_Server.AddCip13 : Longueur de Cip13 inadéquate :", NewCip13);
    return "ok";
  }
  const std::string entete = Entete(CurCode);
  if (ArticlesXMLDBMgr->Get(entete + "." + CONST_FIELD_CODE, -1).empty()) {
    M->Error("Vorelan_Server.AddCip13 : erreur, article inexistant : " + CurCode);
    return "ok";
  }
  ArticlesXMLDBMgr->Put(entete + "." + CONST_FIELD_CIP13 + "=" + EscapePathValue(NewCip13));
  SaveCatalogue();
  M->Mess("Ajout CIP13 " + NewCip13 + " pour article " + CurCode);
  return "ok";
}

}  // namespace vorelan
