// Article editing: read one article's seven descriptive fields, create or
// rewrite them, delete an article, and the search command.
#include <string>

#include "app/larticle_record.h"
#include "app/vorelan_server_unit.h"
#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

inline constexpr int CONST_ARTICLE_UPDATE_FIELD_COUNT =
    static_cast<int>(CONST_ARTICLE_FIELDS.size());

}  // namespace

std::string TArticles_Form::BuildArticleInfo(const std::string& AnArticleCode) {
  if (!ArticlesXMLDBMgr) return "";
  const std::string entete = Entete(AnArticleCode);
  std::string reply;
  bool first = true;
  for (const char* field : CONST_ARTICLE_FIELDS) {
    if (!first) reply += ';';
    first = false;
    reply += ArticlesXMLDBMgr->Get(entete + "." + field, -1);
  }
  return reply;
}

std::string TArticles_Form::UpdateArticle(const std::string& TheDatas) {
  if (!ArticlesXMLDBMgr) return "";
  if (SM->FieldCount(TheDatas, ';') != CONST_ARTICLE_UPDATE_FIELD_COUNT) {
    M->Error("TArticles_Form.UpdateArticle : il faut 7 champs");
  }
  const std::string CurCode = SM->GetField(TheDatas, 1, ';');
  const std::string CurDesignation = SM->GetField(TheDatas, 2, ';');
  const std::string CurPrix_Achat =
      SM->FormatRealStringStrict(SM->GetField(TheDatas, 3, ';'), ',', 2);
  const std::string CurPrix_Vente =
      SM->FormatRealStringStrict(SM->GetField(TheDatas, 4, ';'), ',', 2);
  const std::string CurCoeff = SM->GetField(TheDatas, 5, ';');
  const std::string CurPoids = SM->GetField(TheDatas, 6, ';');
  const std::string CurCode_Barre = SM->GetField(TheDatas, 7, ';');

  // Every check only reports: the client's values are stored as received, so
  // the operator can see and correct them afterwards.
  if (!SM->CheckType(CurCode, tsCip)) {
    M->Warning("Vorelan_Server.UpdateArticle : code CIP non conforme :", CurCode);
  }
  const auto designationSize = static_cast<long long>(CurDesignation.size());
  if (designationSize < CONST_ARTICLE_DESIGNATION_MIN_SIZE ||
      designationSize > CONST_ARTICLE_DESIGNATION_MAX_SIZE) {
    M->Warning("Vorelan_Server.UpdateArticle : Designation de longueur inadéquate :",
               CurDesignation);
  }
  if (!SM->CheckType(CurPrix_Achat, tsReal)) {
    M->Error("Vorelan_Server.UpdateArticle : mauvais prix d'achat :", CurPrix_Achat);
  }
  if (!SM->CheckType(CurPrix_Vente, tsReal)) {
    M->Error("Vorelan_Server.UpdateArticle : mauvais prix de vente :", CurPrix_Vente);
  }
  if (!SM->CheckType(CurCoeff, tsReal)) {
    M->Error("Vorelan_Server.UpdateArticle : mauvais coefficient :", CurCoeff);
  }
  if (!SM->CheckType(CurPoids, tsReal) && !SM->CheckType(CurPoids, tsEmpty)) {
    M->Error("Vorelan_Server.UpdateArticle : mauvais poids :", CurPoids);
  }
  if (static_cast<long long>(CurCode_Barre.size()) > CONST_ARTICLE_CODEBARRE_MAX_SIZE) {
    M->Warning("Vorelan_Server.UpdateArticle : Longueur de Code Barre inadéquate :", CurCode_Barre);
  }

  // The code is written first: a new record then starts with its `code`
  // line, which the catalogue check looks for right after the start tag.
  const std::string entete = Entete(CurCode);
  const std::string values[] = {CurCode,
                                CurDesignation,
                                CurPrix_Achat,
                                CurPrix_Vente,
                                CurCoeff,
                                CurPoids,
                                CurCode_Barre.empty() ? CONST_NO_BARCODE : CurCode_Barre};
  for (size_t i = 0; i < std::size(CONST_ARTICLE_FIELDS); ++i) {
    ArticlesXMLDBMgr->Put(entete + "." + CONST_ARTICLE_FIELDS[i] + "=" +
                          EscapePathValue(values[i]));
  }
  // Counters already counted are kept; only missing or empty ones start at 0.
  for (const char* counter : CONST_ARTICLE_COUNTERS) {
    const std::string path = entete + "." + CONST_STATS + "." + counter;
    if (ArticlesXMLDBMgr->Get(path, -1).empty()) ArticlesXMLDBMgr->Put(path + "=0");
  }
  ArticlesXMLDBMgr->Save();

  AppendToEveryClient(GrilleArticlesUpdates.get(),
                      CurCode + ";" + CurDesignation + ";" + CurPrix_Achat + ";" + CurPrix_Vente);
  return "ok";
}

std::string TArticles_Form::DeleteArticle(const std::string& ACode) {
  if (!ArticlesXMLDBMgr) return "";
  if (ACode.empty()) M->Error("TArticles_Form.DeleteArticle: bad code :" + ACode);
  const std::string entete = Entete(ACode);
  if (!ArticlesXMLDBMgr->Get(entete + "." + CONST_FIELD_CODE, -1).empty()) {
    // Removes the first article with that code; the change reaches the file
    // at the next periodic save.
    ArticlesXMLDBMgr->Delete(entete);
    AppendToEveryClient(GrilleArticlesUpdates.get(), ACode + ";del");
  }
  return "ok";
}

std::string TArticles_Form::RechercheArticle(const std::string& Pattern) { return Pattern; }

}  // namespace vorelan
