// Barcodes and CIP13 codes of existing articles, and the history of added
// barcodes kept in ./Data/NewBarCodes.txt.
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/article_catalogue.h"
#include "app/catalogue/data_files.h"
#include "app/catalogue/larticle_record.h"
#include "app/catalogue/refused_reply.h"
#include "app/catalogue/storable_fields.h"
#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

inline constexpr size_t CONST_TAILLECIP13 = 13;

// What ADDBARCODE and ADDCIP13 attach, to which article.
struct TAttachment {
  std::string Code;
  std::string Value;
};

// How one of the two commands names itself in its reports, and what it writes.
struct TAttachCommand {
  const char* Where;           // "Vorelan_Server.AddBarCode"
  const char* Keyword;         // "ADDBARCODE"
  const char* BadFieldNumber;  // its error for a message without two fields
  const char* ValueField;      // the leaf the value goes to
  bool CodeIsWritten;          // the barcode history keeps the code as well
};

constexpr TAttachCommand kAddBarCode{"Vorelan_Server.AddBarCode", "ADDBARCODE",
                                     "TArticles_Form.AddBarCode: Bad field number",
                                     CONST_FIELD_CODE_BARRE, true};
constexpr TAttachCommand kAddCip13{"Vorelan_Server.AddCip13", "ADDCIP13",
                                   "TArticles_Form.AddCip13 : Bad field number", CONST_FIELD_CIP13,
                                   false};

// The opening both commands share: exactly two fields, the article code and
// the value; what is written must be text the catalogue can hold; a code
// that is not a CIP code is only reported. Nothing when refused.
std::optional<TAttachment> OpenAttachment(TReportLimits& Reports, const TAttachCommand& Command,
                                          const std::string& TheDatas) {
  if (SM->FieldCount(TheDatas, ';') != 2) {
    Reports.Error(Command.BadFieldNumber);
    return std::nullopt;
  }
  TAttachment a{SM->GetField(TheDatas, 1, ';'), SM->GetField(TheDatas, 2, ';')};
  const bool storable =
      Command.CodeIsWritten
          ? FieldsAreStorable(Reports, Command.Where, Command.Keyword,
                              {{1, CONST_FIELD_CODE, a.Code}, {2, Command.ValueField, a.Value}})
          : FieldsAreStorable(Reports, Command.Where, Command.Keyword,
                              {{2, Command.ValueField, a.Value}});
  if (!storable) return std::nullopt;
  // A code that is only looked up is shown safely, whatever bytes it holds.
  if (!SM->CheckType(a.Code, tsCip)) {
    Reports.Warning(std::string(Command.Where) + " : mauvais code CIP :",
                    Command.CodeIsWritten ? a.Code : ShownInReport(a.Code));
  }
  return a;
}

}  // namespace

// Both commands answer "ok" once the change is durable, like the other
// editing commands; a refusal is reported in the message log and answered "",
// and so is a change that could not be made durable (it stays in memory, and
// the next sync that works writes it).
std::string TArticleCatalogue::AddBarCode(const std::string& TheDatas) {
  const std::optional<TAttachment> a = OpenAttachment(fReports, kAddBarCode, TheDatas);
  if (!a) return CONST_REFUSED_REPLY;
  if (static_cast<long long>(a->Value.size()) > CONST_ARTICLE_CODEBARRE_MAX_SIZE) {
    fReports.Error("Vorelan_Server.AddBarCode : Longueur de Code Barre inadéquate :", a->Value);
    return CONST_REFUSED_REPLY;
  }
  // A barcode never creates an article: the article must exist first.
  const std::string entete = Entete(a->Code);
  constexpr const char* kRead[] = {CONST_FIELD_CODE, CONST_FIELD_CODE_BARRE};
  const std::vector<std::string> current = fStore->GetBelow(entete, kRead);
  if (current[0].empty()) {
    constexpr const char* kAbsent = "Vorelan_Server.AddBarCode : erreur, article inexistant : ";
    if (fReports.Admit(TReportLevel::Error, kAbsent)) M->Error(kAbsent + a->Code);
    return CONST_REFUSED_REPLY;
  }
  std::string CurCode_Barre = current[1];
  // A plain substring search: a barcode found anywhere in the list, even
  // inside a longer one, is taken as present.
  if (!a->Value.empty() && SM->MyStrPos(a->Value, CurCode_Barre) == 0) {
    // "-" alone marks an article without barcode; it must not stay in front
    // of the first real one.
    CurCode_Barre = SM->MonTrim(SM->MonTrim(CurCode_Barre, '-') + "-" + a->Value, '-');
  }
  fStore->Put(entete + "." + CONST_FIELD_CODE_BARRE + "=" + EscapePathValue(CurCode_Barre));
  fJournal.Record(kAddBarCode.Keyword, TheDatas);
  GrilleArticlesUpdatesPourProd.Append(a->Code + ";" + CurCode_Barre);
  AddToBarCodeHistory(a->Code + ";" + a->Value);
  return "ok";
}

std::string TArticleCatalogue::AddCip13(const std::string& TheDatas) {
  const std::optional<TAttachment> a = OpenAttachment(fReports, kAddCip13, TheDatas);
  if (!a) return CONST_REFUSED_REPLY;
  if (a->Value.size() != CONST_TAILLECIP13) {
    fReports.Error("Vorelan_Server.AddCip13 : Longueur de Cip13 inadéquate :", a->Value);
    return CONST_REFUSED_REPLY;
  }
  const std::string entete = Entete(a->Code);
  if (fStore->Get(entete + "." + CONST_FIELD_CODE, -1).empty()) {
    constexpr const char* kAbsent = "Vorelan_Server.AddCip13 : erreur, article inexistant : ";
    if (fReports.Admit(TReportLevel::Error, kAbsent)) M->Error(kAbsent + ShownInReport(a->Code));
    return CONST_REFUSED_REPLY;
  }
  fStore->Put(entete + "." + CONST_FIELD_CIP13 + "=" + EscapePathValue(a->Value));
  fJournal.Record(kAddCip13.Keyword, TheDatas);
  // A client may attach codes at any rate: the trace keeps a burst a
  // minute (the change journal, when kept, has every one).
  constexpr const char* kAdded = "Ajout CIP13";
  if (fReports.Admit(TReportLevel::Mess, kAdded)) {
    M->Mess(std::string(kAdded) + " " + a->Value + " pour article " + a->Code);
  }
  return "ok";
}

}  // namespace vorelan
