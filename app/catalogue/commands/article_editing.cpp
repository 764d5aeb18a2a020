// Article editing: read one article's seven descriptive fields, create or
// rewrite them, delete an article, and the search command.
#include <string>
#include <vector>

#include "app/catalogue/article_catalogue.h"
#include "app/catalogue/larticle_record.h"
#include "app/catalogue/refused_reply.h"
#include "app/catalogue/storable_fields.h"
#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

inline constexpr int CONST_ARTICLE_UPDATE_FIELD_COUNT =
    static_cast<int>(CONST_ARTICLE_FIELDS.size());
static_assert(CONST_ARTICLE_FIELDS.size() == 7, "UpdateArticle's refusal says 7 fields");

// The seven fields of an UPDATEARTICLE message, prices with two decimals.
struct TArticleUpdate {
  std::string Code;
  std::string Designation;
  std::string Prix_Achat;
  std::string Prix_Vente;
  std::string Coeff;
  std::string Poids;
  std::string Code_Barre;
};

// Every field is written: a request with text the catalogue cannot hold in
// any of them writes nothing. The fields are checked as received (the prices
// are only normalised after).
bool UpdateIsStorable(TReportLimits& Reports, const std::string& TheDatas) {
  std::string fields[CONST_ARTICLE_FIELDS.size()];
  for (size_t i = 0; i < std::size(fields); ++i) {
    fields[i] = SM->GetField(TheDatas, static_cast<int>(i) + 1, ';');
  }
  return FieldsAreStorable(Reports, "Vorelan_Server.UpdateArticle", "UPDATEARTICLE",
                           {{1, CONST_FIELD_CODE, fields[0]},
                            {2, CONST_FIELD_DESIGNATION, fields[1]},
                            {3, CONST_FIELD_PRIX_ACHAT, fields[2]},
                            {4, CONST_FIELD_PRIX_VENTE, fields[3]},
                            {5, CONST_FIELD_COEFF, fields[4]},
                            {6, CONST_FIELD_POIDS, fields[5]},
                            {7, CONST_FIELD_CODE_BARRE, fields[6]}});
}

TArticleUpdate ReadArticleUpdate(const std::string& TheDatas) {
  TArticleUpdate u;
  u.Code = SM->GetField(TheDatas, 1, ';');
  u.Designation = SM->GetField(TheDatas, 2, ';');
  u.Prix_Achat = SM->FormatRealStringStrict(SM->GetField(TheDatas, 3, ';'), ',', 2);
  u.Prix_Vente = SM->FormatRealStringStrict(SM->GetField(TheDatas, 4, ';'), ',', 2);
  u.Coeff = SM->GetField(TheDatas, 5, ';');
  u.Poids = SM->GetField(TheDatas, 6, ';');
  u.Code_Barre = SM->GetField(TheDatas, 7, ';');
  return u;
}

// Every check only reports: the client's values are stored as received, so
// the operator can see and correct them afterwards.
void ReportArticleUpdateChecks(TReportLimits& Reports, const TArticleUpdate& u) {
  if (!SM->CheckType(u.Code, tsCip)) {
    Reports.Warning("Vorelan_Server.UpdateArticle : code CIP non conforme :", u.Code);
  }
  const auto designationSize = static_cast<long long>(u.Designation.size());
  if (designationSize < CONST_ARTICLE_DESIGNATION_MIN_SIZE ||
      designationSize > CONST_ARTICLE_DESIGNATION_MAX_SIZE) {
    Reports.Warning("Vorelan_Server.UpdateArticle : Designation de longueur inadéquate :",
                    u.Designation);
  }
  if (!SM->CheckType(u.Prix_Achat, tsReal)) {
    Reports.Error("Vorelan_Server.UpdateArticle : mauvais prix d'achat :", u.Prix_Achat);
  }
  if (!SM->CheckType(u.Prix_Vente, tsReal)) {
    Reports.Error("Vorelan_Server.UpdateArticle : mauvais prix de vente :", u.Prix_Vente);
  }
  if (!SM->CheckType(u.Coeff, tsReal)) {
    Reports.Error("Vorelan_Server.UpdateArticle : mauvais coefficient :", u.Coeff);
  }
  if (!SM->CheckType(u.Poids, tsReal) && !SM->CheckType(u.Poids, tsEmpty)) {
    Reports.Error("Vorelan_Server.UpdateArticle : mauvais poids :", u.Poids);
  }
  if (static_cast<long long>(u.Code_Barre.size()) > CONST_ARTICLE_CODEBARRE_MAX_SIZE) {
    Reports.Warning("Vorelan_Server.UpdateArticle : Longueur de Code Barre inadéquate :",
                    u.Code_Barre);
  }
}

}  // namespace

std::string TArticleCatalogue::BuildArticleInfo(const std::string& AnArticleCode) {
  std::string reply;
  bool first = true;
  for (const std::string& value : fStore->GetBelow(Entete(AnArticleCode), CONST_ARTICLE_FIELDS)) {
    if (!first) reply += ';';
    first = false;
    reply += value;
  }
  return reply;
}

std::string TArticleCatalogue::UpdateArticle(const std::string& TheDatas) {
  if (SM->FieldCount(TheDatas, ';') != CONST_ARTICLE_UPDATE_FIELD_COUNT) {
    fReports.Error("TArticles_Form.UpdateArticle : il faut 7 champs");
  }
  // Refused before the value checks, whose reports would repeat the bytes.
  if (!UpdateIsStorable(fReports, TheDatas)) return CONST_REFUSED_REPLY;
  const TArticleUpdate update = ReadArticleUpdate(TheDatas);
  ReportArticleUpdateChecks(fReports, update);
  // An article without code could be neither read, deleted nor told apart
  // in the grids: the code check has reported it, and nothing is written.
  if (update.Code.empty()) return CONST_REFUSED_REPLY;

  // The code is written first: a new record then starts with its `code`
  // line, which the catalogue check looks for right after the start tag.
  const std::string entete = Entete(update.Code);
  // What the article held, for the journal: a price changed by mistake can
  // be put back by hand.
  const std::vector<std::string> before = fJournal.Enabled()
                                              ? fStore->GetBelow(entete, CONST_ARTICLE_FIELDS)
                                              : std::vector<std::string>();
  const std::string values[] = {update.Code,
                                update.Designation,
                                update.Prix_Achat,
                                update.Prix_Vente,
                                update.Coeff,
                                update.Poids,
                                update.Code_Barre.empty() ? CONST_NO_BARCODE : update.Code_Barre};
  std::vector<std::string> writes;
  writes.reserve(std::size(CONST_ARTICLE_FIELDS));
  for (size_t i = 0; i < std::size(CONST_ARTICLE_FIELDS); ++i) {
    writes.push_back(std::string(CONST_ARTICLE_FIELDS[i]) + "=" + EscapePathValue(values[i]));
  }
  fStore->PutBelow(entete, writes);
  // Counters already counted are kept; only missing or empty ones start at 0.
  // Writing one counter never changes what another reads, so all four are
  // read first.
  const std::string stats = entete + "." + CONST_STATS;
  const std::vector<std::string> counters = fStore->GetBelow(stats, CONST_ARTICLE_COUNTERS);
  writes.clear();
  for (size_t i = 0; i < counters.size(); ++i) {
    if (counters[i].empty()) writes.push_back(std::string(CONST_ARTICLE_COUNTERS[i]) + "=0");
  }
  if (!writes.empty()) fStore->PutBelow(stats, writes);
  fJournal.Record("UPDATEARTICLE", TheDatas, before);
  GrilleArticlesUpdates.Append(update.Code + ";" + update.Designation + ";" + update.Prix_Achat +
                               ";" + update.Prix_Vente);
  // The reply leaves once the change is durable (or as a refusal when it
  // could not be made so: it stays in memory, where the grids already see
  // it, and the next sync that works writes it).
  return "ok";
}

std::string TArticleCatalogue::DeleteArticle(const std::string& ACode) {
  constexpr const char* kBadCode = "TArticles_Form.DeleteArticle: bad code :";
  if (ACode.empty() && fReports.Admit(TReportLevel::Error, kBadCode)) {
    M->Error(kBadCode + ACode);
  }
  const std::string entete = Entete(ACode);
  if (!fStore->Get(entete + "." + CONST_FIELD_CODE, -1).empty()) {
    // The whole article goes to the journal first: a deletion can be undone
    // by hand.
    if (fJournal.Enabled()) {
      fJournal.Record("DELETEARTICLE", ACode, fStore->GetBelow(entete, CONST_ARTICLE_FIELDS));
    }
    // Removes the first article with that code; the reply waits for the
    // change to be durable.
    fStore->Delete(entete);
    GrilleArticlesUpdates.AppendDeletion(ACode);
  }
  if (OnArticleDeleted) OnArticleDeleted(ACode);
  return "ok";
}

std::string TArticleCatalogue::RechercheArticle(const std::string& Pattern) { return Pattern; }

}  // namespace vorelan
