// The article record: the leaves an article holds, their limits, and how an
// article of the catalogue is named in a path.
//
// An article is the `article` element under `articles` whose attribute
// `code` holds its code. Every command that works on one article starts its
// paths with Entete(code), then "." and a field name ("=" and an escaped
// value for a write); commands over all articles read whole columns with
// ArticleColumn(field).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/lxmldb_path.h"

namespace vorelan {

inline constexpr const char* CONST_ARTICLE_PREFIX = "articles.article-code=";
// Its pieces: the list under the root, its records, their key attribute
// (the code field's name).
inline constexpr const char* CONST_ARTICLE_LIST = "articles";
inline constexpr const char* CONST_ARTICLE_RECORD = "article";
inline constexpr const char* CONST_ARTICLE_COLUMN_PREFIX = "articles.article.";
// The article elements as one list, for reading the catalogue as rows.
inline constexpr const char* CONST_ARTICLE_LIST_PATH = "articles.article";

// The article's leaves, as paths relative to the article.
inline constexpr const char* CONST_FIELD_CODE = "code";
inline constexpr const char* CONST_FIELD_DESIGNATION = "designation";
inline constexpr const char* CONST_FIELD_PRIX_ACHAT = "prix_achat";
inline constexpr const char* CONST_FIELD_PRIX_VENTE = "prix_vente";
inline constexpr const char* CONST_FIELD_COEFF = "coeff";
inline constexpr const char* CONST_FIELD_POIDS = "poids";
inline constexpr const char* CONST_FIELD_CODE_BARRE = "code_barre";
inline constexpr const char* CONST_FIELD_CIP13 = "cip13";
// The `stats` block: sales counters, the last scan, the stock flag and the
// day of the last stock reassignment.
inline constexpr const char* CONST_STATS = "stats";
inline constexpr const char* CONST_STATS_DEPUIS_UN_AN = "stats.depuis_un_an";
inline constexpr const char* CONST_STATS_DATE_DERNIER_SCAN = "stats.date_dernier_scan";
inline constexpr const char* CONST_STATS_EN_STOCK = "stats.en_stock";
inline constexpr const char* CONST_STATS_REAFFECTE_LE = "stats.reaffecte_le";

// The seven descriptive fields, in the order INFOARTICLE answers them,
// UPDATEARTICLE takes them and a new record gets them.
inline constexpr std::array<const char*, 7> CONST_ARTICLE_FIELDS = {
    CONST_FIELD_CODE,  CONST_FIELD_DESIGNATION, CONST_FIELD_PRIX_ACHAT, CONST_FIELD_PRIX_VENTE,
    CONST_FIELD_COEFF, CONST_FIELD_POIDS,       CONST_FIELD_CODE_BARRE};
// A new record's first line is its code, which the catalogue check looks for
// right after the start tag.
static_assert(std::string_view(CONST_ARTICLE_FIELDS[0]) == CONST_FIELD_CODE,
              "an article is written code first");

// The four sales counters under `stats`, in the order a statistics group
// gives them after the code. Every article carries them; a missing one
// counts as "0".
inline constexpr std::array<const char*, 4> CONST_ARTICLE_COUNTERS = {
    "nb_fact", "depuis_un_an", "depuis_six_mois", "depuis_un_mois"};

// What the barcode list holds for an article without barcode.
inline constexpr const char* CONST_NO_BARCODE = "-";

// Limits of the article's fields, in bytes of the UTF-8 text. Designations are
// also cut to the maximum (followed by "..") in the grids.
inline constexpr int CONST_ARTICLE_DESIGNATION_MIN_SIZE = 6;
inline constexpr int CONST_ARTICLE_DESIGNATION_MAX_SIZE = 53;
inline constexpr int CONST_ARTICLE_CODEBARRE_MAX_SIZE = 60;
static_assert(CONST_ARTICLE_DESIGNATION_MIN_SIZE <= CONST_ARTICLE_DESIGNATION_MAX_SIZE);

// "articles.article-code=" and the escaped code, with no trailing ".".
std::string Entete(const std::string& ACode);

// Entete(ACode), "." and AField: one leaf of one article.
std::string ArticleField(const std::string& ACode, const std::string& AField);

// "articles.article." and the field name: one value per article.
std::string ArticleColumn(const std::string& AField);

}  // namespace vorelan
